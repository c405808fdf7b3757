#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "support/Waiting.h"

namespace orlavo::test {

// An X window id as the X tools print it.
using WindowId = unsigned long;

// What xwininfo says about a window: its place on the root window, size and state.
struct WindowInfo {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
    bool overrideRedirect = false;
};

// A private X desktop for end-to-end tests: Xvfb on a display number of its own with a white root,
// openbox and tint2 as a 32-pixel top panel with a tray, and the programs a test starts on it, each with its
// own home, configuration, data and runtime folders and no session bus. Everything is stopped by process id,
// in reverse order, when the session goes. No test framework is needed, so benches use it too.
class DesktopSession {
  public:
    // A monitor's part of the screen, in pixels.
    struct Monitor {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    struct Options {
        int width = 1920;
        int height = 1080;
        // The screen split into these monitors (RandR monitors, as a desktop with several displays
        // has them), the first one primary; none: one monitor, the whole screen.
        std::vector<Monitor> monitors{};
        bool windowManager = true;
        // tint2 as a top panel with a tray; needs the window manager.
        bool topPanel = true;
        // The monitor tint2 shows on, counted from 1; 0: on every monitor.
        int topPanelMonitor = 0;
        // Where screenshots go; nothing means the session's temporary folder.
        std::filesystem::path screenshots{};
        // Where the session's temporary folder is made; nothing means the system's temporary folder.
        std::filesystem::path parent{};
    };

    // The programs a session with these options needs that are not installed.
    static std::vector<std::string> missingTools(const Options& options);
    static std::vector<std::string> missingTools() { return missingTools(Options{}); }

    // Starts the desktop; error() says what failed when it did not come up.
    DesktopSession() : DesktopSession(Options{}) {}
    explicit DesktopSession(Options options);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // ":N".
    const std::string& display() const { return display_; }
    // The private folder holding the home, XDG folders, logs and the panel's configuration.
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path home() const { return folder_ / "home"; }
    std::filesystem::path configHome() const { return folder_ / "config"; }
    std::filesystem::path dataHome() const { return folder_ / "data"; }

    // The environment every program of the session runs with ("NAME=value"), plus `extra`, which
    // replaces entries of the same name; an entry "NAME" without "=" removes the variable.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

    // Starts a program in the background, its output in the log named after it; stopped with the
    // session unless stopped before. Returns 0 when it could not start.
    pid_t start(const std::vector<std::string>& arguments, const std::vector<std::string>& extra = {});
    // Sends SIGTERM, waits up to three seconds, then SIGKILL; returns the exit status (or -1).
    int stop(pid_t pid);
    // Waits for a started program to end by itself; its exit status, or nothing on time-out.
    std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout);
    bool running(pid_t pid);
    // The log of a started program (its standard output and error).
    std::filesystem::path logOf(pid_t pid) const;
    std::filesystem::path logFile(const std::string& name) const;

    // Runs a tool on the session's display and returns its standard output, or nothing when it
    // failed or outlasted the tests' patience.
    std::optional<std::string> run(const std::vector<std::string>& arguments) const;

    // Windows of a process whose title matches the regular expression (empty: any title).
    std::vector<WindowId> windowsOf(pid_t pid, const std::string& titlePattern = {}) const;
    std::vector<WindowId> windowsNamed(const std::string& titlePattern) const;
    std::optional<WindowInfo> info(WindowId window) const;
    // xprop's line for one property of a window, or of the root window.
    std::string property(WindowId window, const std::string& name) const;
    std::string rootProperty(const std::string& name) const;
    // The window a window was reparented into (a frame, a tray), or the root's id.
    std::optional<WindowId> parentOf(WindowId window) const;
    std::optional<WindowId> focusedWindow() const;
    std::optional<WindowId> activeWindow() const;

    // Pointer and keyboard through XTEST, as a user would: to whatever window is under the pointer
    // or has the focus.
    void movePointer(int x, int y) const;
    void click(int button = 1, int times = 1) const;
    void clickAt(int x, int y, int button = 1) const;
    void key(const std::string& keys) const;
    // Asks the window manager to activate the window, waiting until it did.
    void activate(WindowId window) const;

    // The whole screen as a PNG in the screenshot folder, "<name>.png"; the path written. A grab of
    // the root leaves out windows of another depth, such as some popup menus: `above` are grabbed
    // one by one and laid over it.
    std::filesystem::path screenshot(const std::string& name, const std::vector<WindowId>& above = {}) const;

    // The colours at these points of the screen as "RRGGBB", in order; empty when the grab failed.
    // The root window is white.
    std::vector<std::string> pixels(const std::vector<std::pair<int, int>>& points) const;

    // Polls `done` every 20 ms until it holds or the time-out passes.
    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);

  private:
    bool startServer();
    bool splitIntoMonitors();
    bool startWindowManager();
    bool startTopPanel();
    pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                const std::filesystem::path& log, int keepDescriptor = -1);
    void stopAll();

    Options options_;
    std::filesystem::path folder_;
    std::string display_;
    std::string error_;
    struct Started {
        pid_t pid;
        std::filesystem::path log;
        bool reaped = false;
        int status = -1;
    };
    // In the order started; stopped the other way round.
    std::vector<Started> started_;
};

} // namespace orlavo::test
