// What the panel costs while it sits on screen, on a private desktop (Xvfb, openbox, a tint2 top
// panel), printed as one JSON line:
//
//   panel_bench [--seconds 60] [--settle 3] [--runs 3] [--startup-runs 3] [--paint-runs 100]
//               [--scan-home DIR] [--moving] [--screenshots DIR]
//
// - cpuPercent: the collapsed demo panel's CPU time (user + system, /proc/<pid>/stat) over --seconds,
//   in per cent of one core, reduce motion forced on. Repaints are not counted; a figure near 0 is
//   the evidence that nothing repaints without a change.
// - with --moving, the same with motion allowed while one thing moves, collapsed and expanded
//   (--expanded), the median of --runs runs each:
//   agentPulse* (the demo's waiting agent), micDot* (a live microphone: a sound server of the
//   bench's own records from the default input), focusClock* (a focus run counting down),
//   waveform* (a playing track of a fake MPRIS player on a private session bus); and
//   resting*, the demo with reduce motion on, where nothing moves. loadAverage is
//   /proc/loadavg's three figures before and after, since the figures mean little on a busy machine.
// - rssMB, peakMB: its VmRSS and VmHWM (/proc/<pid>/status) at the end of that time.
// - startupMs / startupNoBusMs: from just before the panel's exec to its first painted island
//   (CLOCK_MONOTONIC, the stamp asked for with ORLAVO_FIRST_PAINT_FILE), median of --startup-runs.
//   "systemBus" says which bus the first figure had: the machine's, or a private dbus-daemon standing
//   in for it where the machine has none (it answers at once; no UPower or logind on it). The second
//   points DBUS_SYSTEM_BUS_ADDRESS at a socket that does not exist.
// - scan*: with --scan-home, the panel without --demo and HOME at DIR (e.g. the scan bench's corpus,
//   made by usage_corpus): memory once its first scan is done (CPU quiet for a second), and how long
//   that took from the first paint.
// - paintMs1x / paintMs2x: in this process, WorkspaceView::render() of the expanded demo workspace
//   into an image at device-pixel ratios 1 and 2, median of --paint-runs.
// - tickUs / settingUs: in this process, what one change of the model costs that workspace, every
//   view building its content again and comparing it, median microseconds of --paint-runs: a tick
//   of the clock (what a running focus clock does every second), and a setting no view shows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "BenchModel.h"
#include "core/FocusClock.h"
#include "model/AppModel.h"
#include "panel/workspace/WorkspaceView.h"
#include "platform/SettingsDefaults.h"
#include "support/DesktopSession.h"
#include "support/FakeMediaPlayer.h"
#include "support/PrivateSessionBus.h"
#include "support/PulseTestServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orlavo::FocusClock;
using orlavo::test::DesktopSession;

struct Options {
    double seconds = 60;
    double settle = 3;
    int runs = 3;
    int startupRuns = 3;
    int paintRuns = 100;
    fs::path scanHome;
    bool moving = false;
    // Where each moving scene's first run leaves a picture of the screen, to check what moved.
    fs::path screenshots;
};

std::int64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One JSON object on one line, members in the order added.
class Figures {
  public:
    void add(const std::string& name, double value, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        member(name, text);
    }
    void add(const std::string& name, const std::string& text) { member(name, nlohmann::json(text).dump()); }
    std::string line() const { return "{" + members_ + "}"; }

  private:
    void member(const std::string& name, const std::string& value) {
        members_ += (members_.empty() ? "\"" : ",\"") + name + "\":" + value;
    }
    std::string members_;
};

// User plus system time of a process, in clock ticks.
std::optional<long long> cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos) {
        return std::nullopt;
    }
    // Fields after the command's closing parenthesis start with the state (field 3).
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) {
            utime = std::stoll(field);
        } else if (number == 15) {
            stime = std::stoll(field);
        }
    }
    return utime + stime;
}

// A "Vm..." line of /proc/<pid>/status, in megabytes.
double statusMegabytes(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(name + ":")) {
            return std::stod(line.substr(name.size() + 1)) / 1024.0;
        }
    }
    return -1;
}

std::optional<std::int64_t> firstPaint(const fs::path& stamp) {
    std::ifstream in(stamp);
    long long value = 0;
    if (in >> value && value > 0) {
        return value;
    }
    return std::nullopt;
}

class PanelRuns {
  public:
    explicit PanelRuns(DesktopSession& session) : session_(session) { configure({}); }

    // The settings the next panel starts with: onboarded, plus these, and a focus clock when given.
    void configure(const std::vector<std::string>& on,
                   const std::optional<FocusClock>& clock = std::nullopt) {
        // The file the panel's own store reads (its name as this process's store gives it).
        const QString name = QFileInfo(orlavo::SettingsDefaults().fileName()).fileName();
        const fs::path file = session_.configHome() / "Orlavo" / name.toStdString();
        fs::create_directories(file.parent_path());
        fs::remove(file);
        orlavo::SettingsDefaults stored(QString::fromStdString(file.string()));
        stored.setBoolean("onboarded", true);
        for (const std::string& key : on) {
            stored.setBoolean(key, true);
        }
        if (clock) {
            stored.setData("focus", clock->json());
        }
    }

    struct Started {
        pid_t pid = 0;
        // From just before exec to the first painted frame; negative when none came.
        double startupMs = -1;
    };

    // Starts the panel and waits for its first painted frame.
    Started start(std::vector<std::string> arguments, std::vector<std::string> environment,
                  bool reduceMotion = true) {
        const fs::path stamp = session_.folder() / ("first-paint-" + std::to_string(++runs_));
        environment.push_back("ORLAVO_FIRST_PAINT_FILE=" + stamp.string());
        environment.push_back(reduceMotion ? "ORLAVO_REDUCE_MOTION=1" : "ORLAVO_REDUCE_MOTION=0");
        arguments.insert(arguments.begin(), ORLAVO_EXECUTABLE);
        Started started;
        const std::int64_t before = monotonicNanoseconds();
        started.pid = session_.start(arguments, environment);
        std::optional<std::int64_t> painted;
        DesktopSession::waitUntil(
            [&] { return (painted = firstPaint(stamp)).has_value() || !session_.running(started.pid); }, 30s);
        if (painted) {
            started.startupMs = static_cast<double>(*painted - before) / 1e6;
        }
        return started;
    }

    double medianStartup(const std::vector<std::string>& environment, int runs) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            const Started started = start({"--demo"}, environment);
            if (started.startupMs >= 0) {
                times.push_back(started.startupMs);
            }
            session_.stop(started.pid);
        }
        return median(times);
    }

  private:
    DesktopSession& session_;
    int runs_ = 0;
};

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Keeps this process's event loop turning while time passes: the fake player answers from threads
// of its own, but the sound server's control and Qt's housekeeping want the loop.
void pass(double seconds) {
    QElapsedTimer clock;
    clock.start();
    while (static_cast<double>(clock.elapsed()) < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(20ms);
    }
}

// The per cent of one core a process used over `seconds`, after `settle`; negative when it ended.
double cpuPercentOf(pid_t pid, double settle, double seconds) {
    pass(settle);
    const auto before = cpuTicks(pid);
    const auto clockBefore = std::chrono::steady_clock::now();
    pass(seconds);
    const auto after = cpuTicks(pid);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - clockBefore).count();
    if (!before || !after) {
        return -1;
    }
    return 100 * static_cast<double>(*after - *before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) /
           elapsed;
}

// One thing that moves on the panel, and what it needs to.
struct Scene {
    std::string name;
    bool demo = false;
    std::vector<std::string> settings;
    std::optional<FocusClock> clock;
    std::vector<std::string> environment;
};

// The median CPU figure of a scene over several runs, collapsed or expanded.
double sceneFigure(PanelRuns& runs, DesktopSession& session, const Scene& scene, bool expanded,
                   bool reduceMotion, const Options& options) {
    std::vector<double> figures;
    for (int run = 0; run < options.runs; ++run) {
        runs.configure(scene.settings, scene.clock);
        std::vector<std::string> arguments;
        if (scene.demo) {
            arguments.push_back("--demo");
        }
        if (expanded) {
            arguments.push_back("--expanded");
        }
        const PanelRuns::Started started = runs.start(arguments, scene.environment, reduceMotion);
        if (started.startupMs >= 0) {
            if (run == 0 && !options.screenshots.empty()) {
                pass(options.settle);
                const fs::path shot =
                    session.screenshot(scene.name + (expanded ? "-expanded" : "-collapsed"));
                fs::create_directories(options.screenshots);
                fs::copy_file(shot, options.screenshots / shot.filename(),
                              fs::copy_options::overwrite_existing);
            }
            const double figure = cpuPercentOf(started.pid, options.settle, options.seconds);
            if (figure >= 0) {
                figures.push_back(figure);
            }
        }
        session.stop(started.pid);
    }
    return median(figures);
}

void movingFigures(PanelRuns& runs, DesktopSession& session, const std::vector<std::string>& withBus,
                   const Options& options, Figures& figures) {
    figures.add("loadAverageBefore", loadAverage());
    std::vector<Scene> scenes;
    scenes.push_back({"agentPulse", true, {}, std::nullopt, withBus});

    orlavo::test::PulseTestServer sound;
    if (sound.skipReason().empty() && sound.failure().empty() && sound.control().record("orlavo_mic")) {
        std::vector<std::string> environment = withBus;
        environment.push_back("PULSE_SERVER=" + sound.server());
        scenes.push_back({"micDot", false, {"micIndicator"}, std::nullopt, environment});
    } else {
        std::fprintf(stderr, "panel_bench: no sound server for the microphone figures: %s%s\n",
                     sound.skipReason().c_str(), sound.failure().c_str());
    }

    FocusClock running;
    running.phase = FocusClock::Phase::running;
    running.deadline = std::chrono::system_clock::now() + 10h;
    running.total = 11 * 3600;
    scenes.push_back({"focusClock", false, {"focusCard"}, running, withBus});

    orlavo::test::PrivateSessionBus bus;
    std::unique_ptr<orlavo::test::FakeMediaPlayer> player;
    if (bus.running()) {
        player = std::make_unique<orlavo::test::FakeMediaPlayer>(
            bus, QStringLiteral("org.mpris.MediaPlayer2.rhythmbox"));
        player->play(QStringLiteral("Playing"), QStringLiteral("Song"), QStringList{QStringLiteral("Band")});
        std::vector<std::string> environment = withBus;
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString());
        scenes.push_back({"waveform", false, {"nowPlaying"}, std::nullopt, environment});
    } else {
        std::fprintf(stderr, "panel_bench: no session bus for the now-playing figures\n");
    }

    for (const Scene& scene : scenes) {
        for (const bool expanded : {false, true}) {
            figures.add(scene.name + (expanded ? "Expanded" : "Collapsed") + "CpuPercent",
                        sceneFigure(runs, session, scene, expanded, false, options), 3);
        }
    }
    const Scene resting{"resting", true, {}, std::nullopt, withBus};
    figures.add("restingCollapsedCpuPercent", sceneFigure(runs, session, resting, false, true, options), 3);
    figures.add("restingExpandedCpuPercent", sceneFigure(runs, session, resting, true, true, options), 3);
    figures.add("loadAverageAfter", loadAverage());
}

// A bus daemon of the bench's own where the machine has no system bus.
std::string privateBus(DesktopSession& session) {
    const fs::path socket = session.folder() / "system_bus_socket";
    const fs::path config = session.folder() / "system-bus.conf";
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)"
        << socket.string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    if (session.start({"dbus-daemon", "--config-file=" + config.string(), "--nofork"}) == 0 ||
        !DesktopSession::waitUntil([&] { return fs::exists(socket); })) {
        return {};
    }
    return "unix:path=" + socket.string();
}

// The median of what `step` takes, in `unit`s of a second, over `runs` runs after three to warm up;
// `prepare` runs before each, untimed.
template <typename Prepare, typename Step>
double medianTime(int runs, double unit, Prepare prepare, Step step) {
    std::vector<double> times;
    for (int run = -3; run < runs; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        if (run >= 0) {
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9 / unit);
        }
    }
    return median(times);
}

struct WorkspaceFigures {
    double paintMs1x = -1;
    double paintMs2x = -1;
    double tickUs = -1;
    double settingUs = -1;
};

// The expanded demo workspace in this process: median milliseconds per render at each ratio, and
// median microseconds per change of the model.
WorkspaceFigures workspaceFigures(int runs) {
    orlavo::AppModel::Services services = orlavo::bench::onboardedServices();
    services.demo = true;
    orlavo::AppModel model(std::move(services));
    orlavo::WorkspaceView view(model);
    model.setExpanded(true);
    const orlavo::Size size = model.panelSize();
    view.resize(static_cast<int>(size.width), static_cast<int>(size.height));
    view.show();
    // Any fade of the content runs out first.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const auto figure = [&](int ratio) {
        QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        return medianTime(
            runs, 1e-3, [&] { image.fill(Qt::transparent); }, [&] { view.render(&image); });
    };
    WorkspaceFigures figures;
    figures.paintMs1x = figure(1);
    figures.paintMs2x = figure(2);
    const auto nothing = [] {};
    figures.tickUs = medianTime(runs, 1e-6, nothing, [&] { model.tick(); });
    figures.settingUs = medianTime(runs, 1e-6, nothing, [&] { model.setSettingsTab("general"); });
    return figures;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--moving") {
            options.moving = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--seconds") {
            options.seconds = std::atof(value.c_str());
        } else if (option == "--settle") {
            options.settle = std::atof(value.c_str());
        } else if (option == "--runs") {
            options.runs = std::atoi(value.c_str());
        } else if (option == "--startup-runs") {
            options.startupRuns = std::atoi(value.c_str());
        } else if (option == "--paint-runs") {
            options.paintRuns = std::atoi(value.c_str());
        } else if (option == "--scan-home") {
            options.scanHome = value;
        } else if (option == "--screenshots") {
            options.screenshots = value;
        } else {
            return false;
        }
    }
    return options.seconds > 0 && options.settle >= 0 && options.runs > 0 && options.startupRuns > 0 &&
           options.paintRuns > 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: panel_bench [--seconds 60] [--settle 3] [--runs 3] [--startup-runs 3] "
                             "[--paint-runs 100] [--scan-home DIR] [--moving] [--screenshots DIR]\n");
        return 2;
    }
    const std::vector<std::string> missing = DesktopSession::missingTools();
    if (!missing.empty()) {
        std::fprintf(stderr, "panel_bench: not installed: %s\n", missing.front().c_str());
        // Outside CI a machine without the desktop tools only skips the figures.
        return std::getenv("CI") != nullptr ? 1 : 0;
    }
    // The in-process part paints offscreen; the panel itself runs on the private desktop.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("ORLAVO_REDUCE_MOTION", "1");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    DesktopSession session;
    if (!session.ready()) {
        std::fprintf(stderr, "panel_bench: no desktop: %s\n", session.error().c_str());
        return 1;
    }
    PanelRuns runs(session);
    Figures figures;
    figures.add("bench", "panel");

    // Startup, with a system bus and without one.
    std::string bus = "system";
    std::vector<std::string> withBus;
    if (!fs::exists("/run/dbus/system_bus_socket") && std::getenv("DBUS_SYSTEM_BUS_ADDRESS") == nullptr) {
        const std::string address = privateBus(session);
        bus = address.empty() ? "none" : "private dbus-daemon";
        withBus.push_back("DBUS_SYSTEM_BUS_ADDRESS=" +
                          (address.empty() ? "unix:path=/nonexistent" : address));
    }
    figures.add("systemBus", bus);
    figures.add("startupMs", runs.medianStartup(withBus, options.startupRuns), 1);
    const std::string noBus = "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (session.folder() / "no-bus").string();
    figures.add("startupNoBusMs", runs.medianStartup({noBus}, options.startupRuns), 1);

    // The collapsed demo panel at rest.
    const PanelRuns::Started resting = runs.start({"--demo"}, withBus);
    if (resting.startupMs < 0) {
        std::fprintf(stderr, "panel_bench: the panel painted nothing; see %s\n",
                     session.logOf(resting.pid).c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(options.settle));
    const auto ticksBefore = cpuTicks(resting.pid);
    const auto clockBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    const auto ticksAfter = cpuTicks(resting.pid);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - clockBefore).count();
    if (!ticksBefore || !ticksAfter) {
        std::fprintf(stderr, "panel_bench: the panel exited; see %s\n", session.logOf(resting.pid).c_str());
        return 1;
    }
    const double cpuSeconds =
        static_cast<double>(*ticksAfter - *ticksBefore) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    figures.add("seconds", elapsed, 1);
    figures.add("cpuPercent", 100 * cpuSeconds / elapsed, 3);
    figures.add("rssMB", statusMegabytes(resting.pid, "VmRSS"), 1);
    figures.add("peakMB", statusMegabytes(resting.pid, "VmHWM"), 1);
    session.stop(resting.pid);

    // Each thing that moves, collapsed and expanded.
    if (options.moving) {
        movingFigures(runs, session, withBus, options, figures);
    }

    // After a real scan of a home folder.
    if (!options.scanHome.empty()) {
        std::vector<std::string> environment = withBus;
        environment.push_back("HOME=" + fs::absolute(options.scanHome).string());
        const PanelRuns::Started scanning = runs.start({}, environment);
        const auto painted = std::chrono::steady_clock::now();
        // The scan is over once the process has used no CPU for a second.
        auto busy = painted;
        std::optional<long long> last = cpuTicks(scanning.pid);
        DesktopSession::waitUntil(
            [&] {
                std::this_thread::sleep_for(200ms);
                const auto now = cpuTicks(scanning.pid);
                if (!now || !last || *now - *last > 1) {
                    busy = std::chrono::steady_clock::now();
                }
                last = now;
                return !now || std::chrono::steady_clock::now() - busy >= 1s;
            },
            300s);
        figures.add("scanSeconds", std::chrono::duration<double>(busy - painted).count(), 1);
        figures.add("scanRssMB", statusMegabytes(scanning.pid, "VmRSS"), 1);
        figures.add("scanPeakMB", statusMegabytes(scanning.pid, "VmHWM"), 1);
        session.stop(scanning.pid);
    }

    const WorkspaceFigures workspace = workspaceFigures(options.paintRuns);
    figures.add("paintMs1x", workspace.paintMs1x, 3);
    figures.add("paintMs2x", workspace.paintMs2x, 3);
    figures.add("tickUs", workspace.tickUs, 1);
    figures.add("settingUs", workspace.settingUs, 1);
    std::printf("%s\n", figures.line().c_str());
    return 0;
}
