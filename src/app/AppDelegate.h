#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include "claude/ClaudeLink.h"
#include "core/Geometry.h"
#include "platform/Desktop.h"
#include "platform/SleepWatcher.h"

class QMenu;
class QScreen;
class QSystemTrayIcon;
class QWidget;

namespace orlavo {

class AppModel;
struct CommandLineOptions;
class SettingsWindow;
class WorkspacePanel;

// What the panel hosts: a widget, and how it adapts where nothing blends translucent windows.
struct PanelContent {
    QWidget* widget = nullptr;
    // The surface's outline in the widget's coordinates; absent: the whole rectangle.
    std::function<QPainterPath()> shape;
    // Whether the content may animate its size with the spring.
    std::function<void(bool)> allowSpring;
};

// The windowed application's top: hosts the panel and the settings window, the tray icon and its
// menu, places the panel whenever the model asks, opens and collapses it, follows the screens and
// wake from sleep, and applies the start-up options. It acts on the model and reaches the views
// only through the factories it is given.
class AppDelegate : public QObject {
    Q_OBJECT

  public:
    // Everything it takes from outside, so tests can give it their own.
    struct Parts {
        // The panel's content; an empty widget when absent.
        std::function<PanelContent(AppModel&)> panelContent;
        // The settings window's content; an empty page when absent.
        std::function<QWidget*(AppModel&)> settingsContent;
        // Absent: no window-system services (no full-screen rule, nothing to hand the keyboard back).
        std::unique_ptr<Desktop> desktop;
        std::unique_ptr<SleepWatcher> sleepWatcher;
        // The window system's screens, the primary first; the application's when absent.
        std::function<QList<QScreen*>()> screens;
        bool trayIcon = true;
        // Links Claude Code and returns the link's state afterwards.
        std::function<ClaudeLink::State()> connectClaude;
        // Ends the application; QCoreApplication::quit when absent.
        std::function<void()> quit;
        // Where the panel stamps its first painted frame; empty for nowhere.
        QString firstPaintFile;
    };

    AppDelegate(AppModel& model, Parts parts, QObject* parent = nullptr);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Creates the panel, the menu and the tray icon, places and shows the panel, then applies the
    // start-up options.
    void launch(const CommandLineOptions& options);
    // A later launch's options, handed over: applied as at start-up; none opens the workspace,
    // which also brings back a hidden panel.
    void handOver(const CommandLineOptions& options);

    void position();
    void expand(bool explicitly);
    void collapse();
    void showSettings();
    void displaysChanged();
    void woke();
    void openWorkspace();
    void hidePanel();
    void quit();

    WorkspacePanel* panel() const { return panel_.get(); }
    QWidget* settings() const;
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* status() const { return status_; }

  private:
    void apply(const CommandLineOptions& options);
    QList<QScreen*> currentScreens() const;
    void buildMenu();
    void followScreens();
    void watchScreen(QScreen* screen);
    void applyVisibility();
    bool fullScreenHere() const;
    QRect freeArea(const QScreen& screen) const;
    void noteActiveWindow();
    void takeFocus();
    void releaseFocus();
    void pressed();
    QIcon trayImage() const;

    AppModel& model_;
    Parts parts_;
    std::unique_ptr<WorkspacePanel> panel_;
    PanelContent content_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* status_ = nullptr;
    std::unique_ptr<SettingsWindow> settings_;
    // The screen the panel was last placed on; it may go away.
    QPointer<QScreen> screen_;
    // Shown unless "Hide Panel" ordered it out.
    bool ordered_ = false;
    // The window the desktop reported active last, other than the panel.
    std::optional<Desktop::WindowId> lastActive_;
    // The panel took the keyboard from this window, which gets it back on collapse unless the user
    // went on to another one meanwhile.
    bool focused_ = false;
    std::optional<Desktop::WindowId> focusReturn_;
    // Several screen signals arrive for one change; they are handled once.
    QTimer displayTimer_;
    // The size the panel was last placed at, and the check after each change of the model that
    // places it again when the size it counts moved without a call to reposition.
    Size placedSize_;
    QTimer sizeCheck_;
};

} // namespace orlavo
