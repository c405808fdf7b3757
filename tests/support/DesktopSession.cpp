/*
 * Runs a private X desktop for tests and drives it with command-line X tools. The constructor
 * makes a temporary folder with home, config, data, cache, runtime and logs subfolders. It then
 * starts Xvfb, optionally splits its screen into xrandr monitors, and optionally starts openbox
 * and a tint2 panel. Each step stops at the first failure, leaving the reason in error_. Every
 * process started is kept in started_ with its log and reaped status; the destructor stops them in
 * reverse order before deleting the folder. Queries, input and screenshots all go through run,
 * which executes a tool with the session environment and returns its standard output only on a
 * clean exit.
 */
#include "support/DesktopSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The calling process's environment, read by environment() as the base for every child.
extern char** environ;

namespace orlavo::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A 32-pixel panel along the top with the task list and a tray, at tint2's default layer ("top"),
// so it sits above normal windows like a real desktop's top bar.
constexpr const char* kTint2Configuration = R"(# Background 1: the panel
rounded = 0
border_width = 0
background_color = #2b2b2b 100
border_color = #000000 0

panel_items = TS
panel_size = 100% 32
panel_margin = 0 0
panel_padding = 4 0 4
panel_background_id = 1
panel_position = top center horizontal
panel_layer = top
panel_monitor = all
strut_policy = follow_size
panel_dock = 0
wm_menu = 0
autohide = 0

taskbar_mode = single_desktop
taskbar_padding = 0 0 4
taskbar_background_id = 0
task_icon = 0
task_text = 1
task_maximum_size = 200 28
task_padding = 6 2 4
task_font_color = #ffffff 100
task_background_id = 0

systray_padding = 4 4 4
systray_background_id = 0
systray_sort = ascending
systray_icon_size = 24
systray_monitor = 1

tooltip = 0
)";

// Looks for an executable file of that name in each PATH folder, skipping empty pieces;
// "/usr/bin:/bin" is searched when PATH is unset.
bool executableOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The text before the first '='; an entry without '=' is returned whole, which lets environment()
// treat it as a name to remove.
std::string variableName(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// The pointers refer into the strings, so the vector must stay alive and unchanged until exec; the
// trailing null ends the list as exec requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& text : strings) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

// Parses the decimal after the first occurrence of label; strtol skips the space, so "Width: 640"
// gives 640. Returns nothing when the label is absent or no digits follow.
std::optional<long> numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const char* start = text.c_str() + at + label.size();
    const long value = std::strtol(start, &end, 10);
    if (end == start) {
        return std::nullopt;
    }
    return value;
}

// The first "0x..." id in xprop's line.
std::optional<WindowId> windowIdIn(const std::string& line) {
    // strtoul with base 16 accepts the "0x" prefix, so the id is read up to the first non-hex
    // character.
    const std::size_t at = line.find("0x");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return std::strtoul(line.c_str() + at, nullptr, 16);
}

} // namespace

// The six base tools are always checked. xrandr is checked only when monitors are asked for, and
// tint2 only when both a window manager and a top panel are. Missing names are returned in this
// order.
std::vector<std::string> DesktopSession::missingTools(const Options& options) {
    std::vector<std::string> tools = {"Xvfb", "xdotool", "xwininfo", "xprop", "import", "convert"};
    if (!options.monitors.empty()) {
        tools.push_back("xrandr");
    }
    if (options.windowManager) {
        tools.push_back("openbox");
        if (options.topPanel) {
            tools.push_back("tint2");
        }
    }
    std::vector<std::string> missing;
    std::copy_if(tools.begin(), tools.end(), std::back_inserter(missing),
                 [](const std::string& tool) { return !executableOnPath(tool); });
    return missing;
}

// Unless a parent folder is given, the system temporary folder is used; mkdtemp replaces the
// XXXXXX with a unique suffix.
DesktopSession::DesktopSession(Options options) : options_(std::move(options)) {
    const std::filesystem::path parent =
        options_.parent.empty() ? std::filesystem::temp_directory_path() : options_.parent;
    std::string pattern = (parent / "orlavo-desktop-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error_ = "could not make a temporary folder";
        return;
    }
    folder_ = pattern;
    for (const char* name : {"home", "config", "data", "cache", "runtime", "logs"}) {
        std::filesystem::create_directories(folder_ / name);
    }
    // The runtime folder is made owner-only, as XDG_RUNTIME_DIR is expected to be.
    std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
    if (options_.screenshots.empty()) {
        options_.screenshots = folder_ / "screenshots";
    }
    const std::vector<std::string> missing = missingTools(options_);
    // Only the first missing tool is named in the error.
    if (!missing.empty()) {
        error_ = "missing: " + missing.front();
        return;
    }
    // The chain short-circuits: monitors need the server, and the panel needs the window manager.
    // A session asked for no window manager ends here without an error.
    if (startServer() && splitIntoMonitors() && options_.windowManager && startWindowManager() &&
        options_.topPanel) {
        startTopPanel();
    }
}

// Processes are stopped before their log files and folders are removed; removal errors are
// swallowed.
DesktopSession::~DesktopSession() {
    stopAll();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

// Starts from the current environment minus the replaced names, so the session bus and Wayland
// display are dropped outright. The session's own values are appended next. Each extra entry then
// removes every variable of its name; it is added back only if it has an '='. For example,
// "QT_QPA_PLATFORM=offscreen" replaces "xcb", while a bare "HOME" leaves the child with no HOME.
std::vector<std::string> DesktopSession::environment(const std::vector<std::string>& extra) const {
    const std::vector<std::string> replaced = {"DISPLAY",         "HOME",
                                               "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "XDG_CACHE_HOME",  "XDG_RUNTIME_DIR",
                                               "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                                               "WAYLAND_DISPLAY"};
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (std::find(replaced.begin(), replaced.end(), variableName(text)) == replaced.end()) {
            entries.push_back(text);
        }
    }
    entries.push_back("DISPLAY=" + display_);
    entries.push_back("HOME=" + (folder_ / "home").string());
    entries.push_back("XDG_CONFIG_HOME=" + (folder_ / "config").string());
    entries.push_back("XDG_DATA_HOME=" + (folder_ / "data").string());
    entries.push_back("XDG_CACHE_HOME=" + (folder_ / "cache").string());
    entries.push_back("XDG_RUNTIME_DIR=" + (folder_ / "runtime").string());
    entries.push_back("QT_QPA_PLATFORM=xcb");
    for (const std::string& entry : extra) {
        const std::string name = variableName(entry);
        std::erase_if(entries, [&](const std::string& existing) { return variableName(existing) == name; });
        if (entry.find('=') != std::string::npos) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// Copies are made because exec needs writable char pointers, and everything the child uses is
// prepared before fork.
pid_t DesktopSession::spawn(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, const std::filesystem::path& log,
                            int keepDescriptor) {
    std::vector<std::string> argumentCopy = arguments;
    std::vector<std::string> environmentCopy = environment;
    const std::vector<char*> argv = pointers(argumentCopy);
    const std::vector<char*> envp = pointers(environmentCopy);
    const std::string logPath = log.string();
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child != 0) {
        // A fork failure returns 0, which every caller treats as "not started".
        return child < 0 ? 0 : child;
    }
    // Nothing is left running when the test is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl ran, the death signal would never come, so the child gives
    // up.
    if (::getppid() != parent) {
        ::_exit(127);
    }
    // Standard input reads from /dev/null, and standard output and error are appended to the log.
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (input < 0 || output < 0) {
        ::_exit(127);
    }
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    // The descriptor was opened close-on-exec, so the flag is cleared here to let it survive into
    // the new program.
    if (keepDescriptor >= 0) {
        ::fcntl(keepDescriptor, F_SETFD, 0);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// An empty argument list starts nothing and returns 0.
pid_t DesktopSession::start(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& extra) {
    if (arguments.empty()) {
        return 0;
    }
    // The log is named after the program plus the count of processes started so far, such as
    // "openbox-1.log", so repeated programs never share a log.
    const std::string name = std::filesystem::path(arguments.front()).filename().string();
    const std::filesystem::path log =
        folder_ / "logs" / (name + "-" + std::to_string(started_.size()) + ".log");
    const pid_t pid = spawn(arguments, environment(extra), log);
    if (pid > 0) {
        started_.push_back({pid, log});
    }
    return pid;
}

// The exit status is saved on the first successful non-blocking wait, because a pid can be reaped
// only once. Later calls answer from the reaped flag; unknown pids count as not running.
bool DesktopSession::running(pid_t pid) {
    for (Started& process : started_) {
        if (process.pid != pid) {
            continue;
        }
        if (!process.reaped && ::waitpid(pid, &process.status, WNOHANG) == pid) {
            process.reaped = true;
        }
        return !process.reaped;
    }
    return false;
}

// Returns the exit code, or -1 for a process ended by a signal. Returns nothing on timeout or for
// a pid that start never recorded.
std::optional<int> DesktopSession::waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    if (!waitUntil([&] { return !running(pid); }, timeout)) {
        return std::nullopt;
    }
    for (const Started& process : started_) {
        if (process.pid == pid) {
            return WIFEXITED(process.status) ? WEXITSTATUS(process.status) : -1;
        }
    }
    return std::nullopt;
}

// SIGTERM comes first; after 3 seconds SIGKILL follows, with a blocking wait. The result is the
// exit code, or -1 for a signal death or an unknown pid, so a process ended by the SIGTERM reports
// -1.
int DesktopSession::stop(pid_t pid) {
    if (running(pid)) {
        ::kill(pid, SIGTERM);
        if (!waitForExit(pid, 3s)) {
            ::kill(pid, SIGKILL);
            for (Started& process : started_) {
                if (process.pid == pid && !process.reaped) {
                    ::waitpid(pid, &process.status, 0);
                    process.reaped = true;
                }
            }
        }
    }
    for (const Started& process : started_) {
        if (process.pid == pid) {
            return WIFEXITED(process.status) ? WEXITSTATUS(process.status) : -1;
        }
    }
    return -1;
}

// Reverse order stops the panel and window manager before Xvfb, which was recorded first.
void DesktopSession::stopAll() {
    for (auto process = started_.rbegin(); process != started_.rend(); ++process) {
        stop(process->pid);
    }
}

// An empty path means the pid was not started through this session.
std::filesystem::path DesktopSession::logOf(pid_t pid) const {
    for (const Started& process : started_) {
        if (process.pid == pid) {
            return process.log;
        }
    }
    return {};
}

// Only builds the path; the file may not exist.
std::filesystem::path DesktopSession::logFile(const std::string& name) const {
    return folder_ / "logs" / name;
}

bool DesktopSession::startServer() {
    // The server picks a free display number itself and writes it here once it accepts clients, so
    // sessions running side by side never race for one. A white root shows where nothing painted.
    int channel[2];
    // Close-on-exec keeps the read end out of Xvfb; the write end is passed on through
    // keepDescriptor.
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    // A 24-bit screen, written like "1280x800x24".
    const std::string size = std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24";
    const std::filesystem::path log = folder_ / "logs" / "Xvfb.log";
    const pid_t pid = spawn({"Xvfb", "-displayfd", std::to_string(channel[1]), "-screen", "0", size,
                             "-noreset", "-nolisten", "tcp", "-wr"},
                            environment(), log, channel[1]);
    ::close(channel[1]);
    // The parent closed its write end before this check, so reads see end-of-file if Xvfb dies
    // without writing.
    if (pid <= 0) {
        ::close(channel[0]);
        error_ = "Xvfb did not start";
        return false;
    }
    // Xvfb is recorded directly because it is spawned without start, which would give it a
    // different log name.
    started_.push_back({pid, log});
    std::string number;
    const auto deadline = Clock::now() + kPatience;
    // Polls in 100 ms steps until a newline arrives or the patience runs out; end-of-file or a
    // read error ends the loop early.
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd wait{channel[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) {
            continue;
        }
        char buffer[32];
        const ssize_t count = ::read(channel[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        error_ = "Xvfb gave no display number";
        return false;
    }
    // The number before the newline becomes the display, such as "99\n" giving ":99".
    display_ = ":" + number.substr(0, number.find('\n'));
    // A successful root property read shows the server is taking clients.
    if (!waitUntil([&] { return run({"xprop", "-root", "_NET_WORKAREA"}).has_value(); })) {
        error_ = "Xvfb does not answer on " + display_;
        return false;
    }
    return true;
}

// The first monitor takes the server's one output, so it is the primary one; the others have none.
bool DesktopSession::splitIntoMonitors() {
    // Each monitor's millimetre size is its pixel size times 254/960; for example, 1920 pixels
    // gives 508 mm. The full string looks like "1920/508x1080/285+0+0".
    for (std::size_t index = 0; index < options_.monitors.size(); ++index) {
        const Monitor& monitor = options_.monitors[index];
        // About 96 pixels to the inch.
        const std::string geometry =
            std::to_string(monitor.width) + "/" + std::to_string(monitor.width * 254 / 960) + "x" +
            std::to_string(monitor.height) + "/" + std::to_string(monitor.height * 254 / 960) + "+" +
            std::to_string(monitor.x) + "+" + std::to_string(monitor.y);
        const std::string name = "MONITOR-" + std::to_string(index + 1);
        if (!run({"xrandr", "--setmonitor", name, geometry, index == 0 ? "screen" : "none"})) {
            error_ = "xrandr could not make monitor " + name;
            return false;
        }
    }
    // xrandr reports success per call, so the total is checked against a line such as "Monitors:
    // 2".
    if (!options_.monitors.empty()) {
        const std::string list = run({"xrandr", "--listmonitors"}).value_or("");
        if (list.find("Monitors: " + std::to_string(options_.monitors.size())) == std::string::npos) {
            error_ = "the screen is not split into monitors: " + list;
            return false;
        }
    }
    return true;
}

bool DesktopSession::startWindowManager() {
    // openbox runs without session management, and it counts as up once the root window carries a
    // window-manager check window id.
    if (start({"openbox", "--sm-disable"}) == 0 || !waitUntil([&] {
            return rootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
        })) {
        error_ = "openbox did not come up";
        return false;
    }
    return true;
}

bool DesktopSession::startTopPanel() {
    const std::filesystem::path rc = folder_ / "tint2rc";
    // When a monitor is given, a panel_monitor line is appended after the configuration's own.
    std::ofstream(rc) << kTint2Configuration
                      << (options_.topPanelMonitor > 0
                              ? "panel_monitor = " + std::to_string(options_.topPanelMonitor) + "\n"
                              : std::string());
    const pid_t pid = start({"tint2", "-c", rc.string()});
    // With a width of 1280, this looks for "= 0, 32, 1280, ", a work area that starts below the
    // 32-pixel panel.
    const std::string workArea = "= 0, 32, " + std::to_string(options_.width) + ", ";
    const bool up =
        pid != 0 && waitUntil([&] {
            std::ifstream in(logOf(pid));
            const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return output.find("systray started") != std::string::npos &&
                   rootProperty("_NET_WORKAREA").find(workArea) != std::string::npos;
        });
    if (!up) {
        error_ = "tint2 did not come up";
    }
    return up;
}

// Runs one tool to completion within kPatience. Standard output goes through a pipe and standard
// error is appended to tools.log. The output is returned only when the tool exits normally with
// status 0, so callers use has_value as success.
std::optional<std::string> DesktopSession::run(const std::vector<std::string>& arguments) const {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> argumentCopy = arguments;
    std::vector<std::string> environmentCopy = environment();
    const std::vector<char*> argv = pointers(argumentCopy);
    const std::vector<char*> envp = pointers(environmentCopy);
    const std::string errors = (folder_ / "logs" / "tools.log").string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        const int error = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(input, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(error, STDERR_FILENO);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string output;
    bool timedOut = false;
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
        // The remaining time is recomputed on every pass so the total wait never exceeds the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{out[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        // A signal interrupting poll or read is retried rather than taken as the end.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Only a poll that ran out of time counts as a timeout; other poll errors end the read
        // without one.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t count = ::read(out[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(out[0]);
    // A tool that outlived the deadline is killed so the blocking waitpid below returns.
    if (timedOut) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

// xdotool prints one decimal id per line. With an empty pattern, every window of the pid is
// listed.
std::vector<WindowId> DesktopSession::windowsOf(pid_t pid, const std::string& titlePattern) const {
    std::vector<std::string> arguments = {"xdotool", "search", "--pid", std::to_string(pid)};
    if (!titlePattern.empty()) {
        // Without --all, xdotool lists the windows that meet either condition.
        arguments.insert(arguments.end(), {"--all", "--name", titlePattern});
    }
    std::vector<WindowId> windows;
    std::stringstream lines(run(arguments).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            windows.push_back(std::strtoul(line.c_str(), nullptr, 10));
        }
    }
    return windows;
}

std::vector<WindowId> DesktopSession::windowsNamed(const std::string& titlePattern) const {
    std::vector<WindowId> windows;
    std::stringstream lines(run({"xdotool", "search", "--name", titlePattern}).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            windows.push_back(std::strtoul(line.c_str(), nullptr, 10));
        }
    }
    return windows;
}

// Parses xwininfo's text; if any of the four numbers is absent, nothing is returned.
std::optional<WindowInfo> DesktopSession::info(WindowId window) const {
    const std::optional<std::string> text = run({"xwininfo", "-id", std::to_string(window)});
    if (!text) {
        return std::nullopt;
    }
    const auto x = numberAfter(*text, "Absolute upper-left X:");
    const auto y = numberAfter(*text, "Absolute upper-left Y:");
    const auto width = numberAfter(*text, "Width:");
    const auto height = numberAfter(*text, "Height:");
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    WindowInfo result;
    result.x = static_cast<int>(*x);
    result.y = static_cast<int>(*y);
    result.width = static_cast<int>(*width);
    result.height = static_cast<int>(*height);
    result.viewable = text->find("Map State: IsViewable") != std::string::npos;
    result.overrideRedirect = text->find("Override Redirect State: yes") != std::string::npos;
    return result;
}

// Failure and an unknown property both come back as an empty string.
std::string DesktopSession::property(WindowId window, const std::string& name) const {
    return run({"xprop", "-id", std::to_string(window), name}).value_or("");
}

std::string DesktopSession::rootProperty(const std::string& name) const {
    return run({"xprop", "-root", name}).value_or("");
}

std::optional<WindowId> DesktopSession::parentOf(WindowId window) const {
    // Cutting the text at the label makes the first "0x" found the parent's id rather than the
    // window's own.
    const std::string tree = run({"xwininfo", "-tree", "-id", std::to_string(window)}).value_or("");
    const std::size_t at = tree.find("Parent window id:");
    return at == std::string::npos ? std::nullopt : windowIdIn(tree.substr(at));
}

// xdotool prints the id in decimal, while xprop prints it in hex.
std::optional<WindowId> DesktopSession::focusedWindow() const {
    const std::optional<std::string> text = run({"xdotool", "getwindowfocus"});
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return std::strtoul(text->c_str(), nullptr, 10);
}

std::optional<WindowId> DesktopSession::activeWindow() const {
    return windowIdIn(rootProperty("_NET_ACTIVE_WINDOW"));
}

void DesktopSession::movePointer(int x, int y) const {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

// Clicks the button the given number of times at the current pointer position.
void DesktopSession::click(int button, int times) const {
    run({"xdotool", "click", "--repeat", std::to_string(times), std::to_string(button)});
}

// Moves and clicks in one xdotool call.
void DesktopSession::clickAt(int x, int y, int button) const {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void DesktopSession::key(const std::string& keys) const {
    run({"xdotool", "key", keys});
}

void DesktopSession::activate(WindowId window) const {
    // --sync makes xdotool wait until the window is active.
    run({"xdotool", "windowactivate", "--sync", std::to_string(window)});
}

// Grabs the root window into name.png. Then each viewable window in above is grabbed on its own
// and composited at its absolute position, in list order, so later windows land on top. A single
// scratch file is reused for each window.
std::filesystem::path DesktopSession::screenshot(const std::string& name,
                                                 const std::vector<WindowId>& above) const {
    std::error_code ignored;
    std::filesystem::create_directories(options_.screenshots, ignored);
    const std::filesystem::path path = options_.screenshots / (name + ".png");
    run({"import", "-window", "root", path.string()});
    for (const WindowId window : above) {
        const std::optional<WindowInfo> shown = info(window);
        const std::filesystem::path part = folder_ / "window.png";
        if (shown && shown->viewable && run({"import", "-window", std::to_string(window), part.string()})) {
            run({"convert", path.string(), part.string(), "-geometry",
                 "+" + std::to_string(shown->x) + "+" + std::to_string(shown->y), "-composite",
                 path.string()});
        }
    }
    return path;
}

// Builds one "%[hex:p{x,y}]" term per point, separated by spaces, and grabs the screen at 8 bits
// per channel. The first six hex digits of each word are kept as the RGB colour. Nothing is
// returned if the grab fails.
std::vector<std::string> DesktopSession::pixels(const std::vector<std::pair<int, int>>& points) const {
    const std::filesystem::path grab = folder_ / "pixels.png";
    std::string format;
    for (const auto& [x, y] : points) {
        format += "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}] ";
    }
    std::vector<std::string> colours;
    if (!run({"import", "-window", "root", "-depth", "8", grab.string()})) {
        return colours;
    }
    std::stringstream words(run({"convert", grab.string(), "-format", format, "info:"}).value_or(""));
    for (std::string word; words >> word;) {
        colours.push_back(word.substr(0, 6));
    }
    return colours;
}

// Checks the condition every 20 ms until it holds or the timeout passes, and returns pollUntil's
// answer.
bool DesktopSession::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return pollUntil(
        done, [] { std::this_thread::sleep_for(20ms); }, timeout);
}

} // namespace orlavo::test
