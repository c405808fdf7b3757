#include "app/WindowEntry.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDBusConnection>

#include "app/AppDelegate.h"
#include "app/CommandLineOptions.h"
#include "app/HandOver.h"
#include "app/SessionDisplay.h"
#include "app/TerminationSignals.h"
#include "claude/ClaudeLink.h"
#include "model/AppModel.h"
#include "monitors/BatteryMonitor.h"
#include "panel/workspace/WorkspaceView.h"
#include "platform/BusInstance.h"
#include "platform/DesktopLauncher.h"
#include "platform/InstanceSocket.h"
#include "platform/ProcessInfo.h"
#include "platform/SleepWatcher.h"
#include "platform/SocketInstance.h"
#include "platform/SystemAppearance.h"
#include "platform/UserCalendar.h"
#include "platform/X11Desktop.h"
#include "settings/PreferencesView.h"

namespace orlavo {

namespace {

// The model's system services, noting which backend the battery monitor found.
AppModel::Services systemServices(bool demo, std::shared_ptr<BatterySource> batterySource) {
    AppModel::Services services = AppModel::systemServices(demo);
    if (services.batteryMonitor) {
        services.batteryMonitor = [create = std::move(services.batteryMonitor),
                                   batterySource](BatteryMonitor::OnChange onChange) {
            std::unique_ptr<BatteryMonitor> monitor = create(std::move(onChange));
            if (monitor) {
                *batterySource = monitor->polled() ? BatterySource::kernelFolder : BatterySource::upower;
            }
            return monitor;
        };
    }
    return services;
}

QWidget* preferencesView(AppModel& model, bool demo, BatterySource batterySource) {
    // Follows the desktop's light or dark setting for as long as the view lives.
    auto* appearance = new SystemAppearance();
    PreferencesView::Services services{
        .link = ClaudeLink::current(demo),
        .batterySource = batterySource,
        .calendar = [] { return userCalendar(); },
        .clock = [] { return std::chrono::system_clock::now(); },
        .systemAppearance = [appearance] { return appearance->current(); },
        .openCalendarSettings = [] { DesktopLauncher::openCalendarSettings(); },
    };
    auto* view = new PreferencesView(model, std::move(services));
    appearance->setParent(view);
    QObject::connect(appearance, &SystemAppearance::changed, view, &PreferencesView::applyAppearance);
    return view;
}

AppDelegate::Parts systemParts(bool demo, std::shared_ptr<const BatterySource> batterySource) {
    AppDelegate::Parts parts;
    parts.settingsContent = [demo, batterySource](AppModel& model) {
        return preferencesView(model, demo, *batterySource);
    };
    parts.panelContent = [](AppModel& model) {
        auto* view = new WorkspaceView(model);
        return PanelContent{view, [view] { return view->surfaceShape(); },
                            [view](bool allowed) { view->setSpringAllowed(allowed); }};
    };
    parts.desktop = X11Desktop::create();
    parts.sleepWatcher = std::make_unique<LogindSleepWatcher>();
    parts.connectClaude = [demo] {
        const ClaudeLink link = ClaudeLink::current(demo);
        link.connect();
        return link.state();
    };
    parts.firstPaintFile = qEnvironmentVariable("ORLAVO_FIRST_PAINT_FILE");
    return parts;
}

// Claims the place of the one running copy for the user and the display Qt shows on: on the
// session bus, or where none runs, on a socket in one of the user's private folders. A copy started
// where no bus ran listens on such a socket, so a launch looks there before it takes the bus.
std::unique_ptr<SingleInstance> claimPlace(const CommandLineOptions& options, SingleInstance::Claim& claim) {
    const std::string display = sessionDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                               std::getenv("DISPLAY"));
    const std::vector<std::string> arguments = options.handOver();
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    InstanceSocket::Folders folders{
        .runtimeDir = runtimeDir ? runtimeDir : "",
        .cacheHome = InstanceSocket::cacheHome(std::getenv("XDG_CACHE_HOME"), ProcessInfo::home()),
    };
    auto sockets =
        std::make_unique<SocketInstance>(std::move(folders), SingleInstance::displayElement(display));
    claim = sockets->handOverToListening(arguments);
    if (claim.outcome != SingleInstance::Claim::Outcome::alone) {
        return sockets;
    }
    auto bus = std::make_unique<BusInstance>(QDBusConnection::sessionBus(), SingleInstance::busName(display));
    claim = bus->claim(arguments);
    if (claim.outcome != SingleInstance::Claim::Outcome::alone) {
        return bus;
    }
    claim = sockets->claim(arguments);
    return sockets;
}

} // namespace

} // namespace orlavo

extern "C" __attribute__((visibility("default"))) int
orlavo_run_windowed(int argc, char** argv, const orlavo::CommandLineOptions& options) {
    // Wayland lets no program place its own window: the panel runs through XWayland unless the
    // user chose a platform.
    if (const auto platform =
            orlavo::forcedQtPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"),
                                     std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"))) {
        setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlavo"));
    // No main window: closing the settings window leaves the panel running.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before any window: a later launch hands its options to the running copy and ends.
    orlavo::SingleInstance::Claim claim;
    const std::unique_ptr<orlavo::SingleInstance> instance = orlavo::claimPlace(options, claim);
    if (const std::optional<int> status = orlavo::HandOver::exitStatus(claim, std::cerr)) {
        return *status;
    }

    auto batterySource = std::make_shared<orlavo::BatterySource>(orlavo::BatterySource::upower);
    orlavo::AppModel model(orlavo::systemServices(options.demo, batterySource));
    orlavo::AppDelegate delegate(model, orlavo::systemParts(options.demo, batterySource));
    // Quit and the signals a session or a terminal ends a program with leave the same way, which
    // writes the settings still unsaved.
    const orlavo::TerminationSignals stopOnSignal([](int) { QCoreApplication::quit(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &model,
                     [&model] { model.saveSettings(); });
    delegate.launch(options);
    orlavo::HandOver::serve(*instance, delegate);
    return QApplication::exec();
}
