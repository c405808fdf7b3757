/*
 * Holds the entry point the launcher finds in the panel library, and assembles the model, the
 * delegate and their system parts. A shared BatterySource links them: the wrapped battery factory
 * writes which backend it got, and the settings view reads it each time it is built. Before Qt
 * starts, the platform may be forced to xcb; on quit, aboutToQuit saves the model's settings
 * before exec returns.
 */
#include "shell/window/WindowEntry.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>

#include "model/AppModel.h"
#include "monitors/BatteryMonitor.h"
#include "panel/WorkspaceView.h"
#include "platform/DesktopLauncher.h"
#include "platform/SleepWatcher.h"
#include "platform/SystemAppearance.h"
#include "platform/UserCalendar.h"
#include "platform/X11Desktop.h"
#include "settings/PreferencesView.h"
#include "shell/ClaudeLink.h"
#include "shell/window/AppDelegate.h"
#include "shell/window/CommandLineOptions.h"
#include "shell/window/TerminationSignals.h"

namespace orlavo {

namespace {

// The model's system services, noting which backend the battery monitor found.
AppModel::Services systemServices(std::shared_ptr<BatterySource> batterySource) {
    AppModel::Services services = AppModel::systemServices();
    if (services.batteryMonitor) {
        services.batteryMonitor = [create = std::move(services.batteryMonitor),
                                   batterySource](BatteryMonitor::OnChange onChange) {
            // Until a monitor is made, or when the factory returns none, the shared value keeps
            // what it held, upower at start.
            std::unique_ptr<BatteryMonitor> monitor = create(std::move(onChange));
            if (monitor) {
                *batterySource = monitor->polled() ? BatterySource::kernelFolder : BatterySource::upower;
            }
            return monitor;
        };
    }
    return services;
}

QWidget* preferencesView(AppModel& model, BatterySource batterySource) {
    // Follows the desktop's light or dark setting for as long as the view lives.
    auto* appearance = new SystemAppearance();
    PreferencesView::Services services{
        .link = ClaudeLink::current(),
        .batterySource = batterySource,
        .calendar = [] { return userCalendar(); },
        .clock = [] { return std::chrono::system_clock::now(); },
        .systemAppearance = [appearance] { return appearance->current(); },
        .openCalendarSettings = [] { DesktopLauncher::openCalendarSettings(); },
    };
    auto* view = new PreferencesView(model, std::move(services));
    // Parented to the view, the appearance watcher is deleted with it, so the raw pointer in
    // systemAppearance stays valid for the view's life.
    appearance->setParent(view);
    QObject::connect(appearance, &SystemAppearance::changed, view, &PreferencesView::applyAppearance);
    return view;
}

AppDelegate::Parts systemParts(std::shared_ptr<const BatterySource> batterySource) {
    AppDelegate::Parts parts;
    parts.settingsContent = [batterySource](AppModel& model) {
        // The source is read when the settings content is built, not when the parts are assembled.
        return preferencesView(model, *batterySource);
    };
    parts.panelContent = [](AppModel& model) {
        auto* view = new WorkspaceView(model);
        return PanelContent{view, [view] { return view->surfaceShape(); },
                            [view](bool allowed) { view->setSpringAllowed(allowed); }};
    };
    parts.desktop = X11Desktop::create();
    parts.sleepWatcher = std::make_unique<LogindSleepWatcher>();
    parts.connectClaude = [] {
        const ClaudeLink link = ClaudeLink::current();
        // connect()'s result is dropped; the caller learns the outcome from the state read
        // afterwards.
        link.connect();
        return link.state();
    };
    std::error_code error;
    // On failure the error overload returns an empty path, and relative shelf paths then stay
    // relative.
    parts.currentFolder = std::filesystem::current_path(error);
    parts.firstPaintFile = qEnvironmentVariable("ORLAVO_FIRST_PAINT_FILE");
    return parts;
}

} // namespace

} // namespace orlavo

// C linkage and default visibility keep the name unmangled and exported so dlsym can find it.
extern "C" __attribute__((visibility("default"))) int orlavo_run_windowed(int argc, char** argv) {
    // Wayland lets no program place its own window: the panel runs through XWayland unless the
    // user chose a platform.
    if (const auto platform =
            orlavo::forcedQtPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"),
                                     std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"))) {
        // Set before QApplication is built, since Qt reads this variable when it starts.
        setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlavo"));
    // No main window: closing the settings window leaves the panel running.
    QApplication::setQuitOnLastWindowClosed(false);

    // Copied after QApplication, which removes the options Qt itself handles from argv and argc.
    const std::vector<std::string> arguments(argv, argv + argc);
    auto batterySource = std::make_shared<orlavo::BatterySource>(orlavo::BatterySource::upower);
    orlavo::AppModel model(orlavo::systemServices(batterySource));
    // The delegate takes the same battery source as the model's services, as a pointer to const.
    orlavo::AppDelegate delegate(model, orlavo::systemParts(batterySource));
    // Quit and the signals a session or a terminal ends a program with leave the same way, which
    // writes the settings still unsaved.
    const orlavo::TerminationSignals stopOnSignal([](int) { QCoreApplication::quit(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &model,
                     [&model] { model.saveSettings(); });
    delegate.launch(arguments);
    return QApplication::exec();
}
