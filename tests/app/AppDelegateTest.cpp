/*
 * Tests AppDelegate by launching it with fakes for the desktop, sleep watcher, screen list, tray,
 * Claude link and quit, then driving it through model signals, direct calls and synthetic mouse
 * and key events. Each test sets the fixture's fields first, then calls launch. launch wires those
 * fields into the delegate's Parts and passes the parsed command line. The tests then read what
 * the fakes recorded, such as activated windows, the kept-on-top window and call counters, and
 * check the panel's geometry, window flags, focus, menu, settings window and first-paint stamp. A
 * few helpers wait on the event loop, because placement, focus and activation arrive
 * asynchronously.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include "app/AppDelegate.h"
#include "app/CommandLineOptions.h"
#include "app/WorkspacePanel.h"
#include "model/AppModelFakes.h"
#include "support/DesktopFakes.h"
#include "support/TemporaryFolder.h"

namespace orlavo {
namespace {

// A place in the content with a menu of its own, as a shelf item has; it counts what reaches it.
class ItemWithMenu : public QWidget {
  public:
    // Sits at kArea in the content's coordinates and is named "item" so the test can find it with
    // findChild.
    explicit ItemWithMenu(QWidget* parent) : QWidget(parent) {
        setObjectName("item");
        setGeometry(kArea);
    }
    // Spans x 200 to 239 and y 0 to 19, inside the collapsed 320 by 24 island. A click at its
    // centre lands on it, while the default click point (10, 10) lands on the content beside it.
    static constexpr QRect kArea{200, 0, 40, 20};
    // Counts context-menu events that reach this widget; presses counts mouse presses. The
    // secondary-click test expects one offer and no press.
    int offers = 0;
    int presses = 0;

  protected:
    // Accepting the event marks the offer as handled here, so it does not travel on to the parent.
    // The test then expects the panel's own menu to stay hidden.
    void contextMenuEvent(QContextMenuEvent* event) override {
        ++offers;
        event->accept();
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Content that opens the collapsed panel on any press, whatever the button: a secondary click
// must still never reach it as a click.
class OpeningContent : public QWidget {
  public:
    // The ItemWithMenu is created as a Qt child, so the content owns and deletes it.
    explicit OpeningContent(AppModel& model) : model_(model) {
        setObjectName("content");
        new ItemWithMenu(this);
    }

  protected:
    // Reacts to any button, so a secondary press that reached this handler would expand the panel.
    // The secondary-click tests rely on that to prove it never arrives as a press.
    void mousePressEvent(QMouseEvent*) override {
        if (!model_.expanded()) {
            emit model_.openPanel(true);
        }
    }

  private:
    // Held by reference; the model must outlive the content.
    AppModel& model_;
};

// Other applications' windows; far from the small ids the offscreen platform gives our own.
constexpr Desktop::WindowId kOtherWindow = 0x3a00007;
// The window ids are plain numbers fed to the fake desktop as active or used-last windows. Tests
// compare them with desktop->activated to see which window got the keyboard back.
constexpr Desktop::WindowId kThirdWindow = 0x3c00012;

// Shared state for every test: the fake desktop's state and the wake callback are held in
// shared_ptrs, so the fixture keeps seeing what the fakes record after launch moves them into the
// delegate.
class AppDelegateTest : public ::testing::Test {
  protected:
    // Builds a fresh model from the harness, assembles Parts from the fixture's fields and
    // launches with the given arguments. The default is only the program name, as for a plain
    // start. model() and panel() are usable only after this returns.
    AppDelegate& launch(std::vector<std::string> arguments = {"Orlavo"}) {
        AppModel& model = harness.make();
        AppDelegate::Parts parts;
        // The content factory returns the OpeningContent widget, a shape function and a spring
        // callback. The shape is the content's rect with 12-pixel rounded corners, so a mask built
        // from it leaves out the corner point (0, 0). The spring callback records the delegate's
        // decision in springAllowed.
        parts.panelContent = [this](AppModel& forModel) {
            auto* content = new OpeningContent(forModel);
            return PanelContent{content,
                                [content] {
                                    QPainterPath path;
                                    path.addRoundedRect(QRectF(content->rect()), 12, 12);
                                    return path;
                                },
                                [this](bool allowed) { springAllowed = allowed; }};
        };
        // The fake works on the same State object the fixture holds, so fields set on desktop
        // before or after launch are seen by the delegate.
        parts.desktop = std::make_unique<test::FakeDesktop>(desktop);
        // The watcher fills *wake with the delegate's waking handler; WakingCatchesUp calls it to
        // simulate a resume.
        parts.sleepWatcher = std::make_unique<test::FakeSleepWatcher>(wake);
        // noScreens is read on every call, so a test can switch the screen list to empty after
        // launch.
        parts.screens = [this] { return noScreens ? QList<QScreen*>{} : QGuiApplication::screens(); };
        parts.trayIcon = tray;
        // Counts link requests and always answers connected, so the option tests can check both
        // the call and the model's state.
        parts.connectClaude = [this] {
            ++links;
            return ClaudeLink::State::connected;
        };
        // Counts quit requests instead of ending the test process.
        parts.quit = [this] { ++quits; };
        parts.firstPaintFile = firstPaintFile;
        delegate = std::make_unique<AppDelegate>(model, std::move(parts));
        // The options are parsed against the temporary folder, so a relative shelf entry such as
        // "a.txt" names a file the test wrote there.
        delegate->launch(CommandLineOptions::parse(arguments, folder.path()));
        return *delegate;
    }

    AppModel& model() { return *harness.model; }
    WorkspacePanel& panel() { return *delegate->panel(); }
    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }

    // Sends a press and then a release to the panel's QWindow rather than to the widget, so Qt
    // routes them as a real click, including turning a secondary click into a context-menu event.
    // The press carries the button as held; the release carries none.
    void click(Qt::MouseButton button, QPointF inside = QPointF(10, 10)) {
        QMouseEvent press(QEvent::MouseButtonPress, inside, panel().mapToGlobal(inside), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(panel().windowHandle(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, panel().mapToGlobal(inside), button,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel().windowHandle(), &release);
    }

    // Waits for Qt to give the window the keyboard.
    static bool focusReaches(const QWindow* window) {
        // Returns whatever runEventsUntil reports about the focus window becoming the given one.
        return test::runEventsUntil([window] { return QGuiApplication::focusWindow() == window; });
    }

    test::TemporaryFolder folder;
    test::ModelHarness harness;
    // Written by the fake desktop: active window, work area, full-screen rect, compositing,
    // activations and the kept-on-top window.
    std::shared_ptr<test::FakeDesktop::State> desktop = std::make_shared<test::FakeDesktop::State>();
    std::shared_ptr<std::function<void()>> wake = std::make_shared<std::function<void()>>();
    bool noScreens = false;
    bool tray = false;
    // Starts true, so a false value proves the delegate told the content to drop the spring.
    bool springAllowed = true;
    int links = 0;
    int quits = 0;
    // Set only by the first-paint test, which then expects a stamp file at this path.
    QString firstPaintFile;
    std::unique_ptr<AppDelegate> delegate;
};

// Expected placement on a 1920-wide screen: x = (1920 - 320) / 2 = 800 from the screen's left, at
// the top edge, 320 by 24. The flags keep it out of window management, frameless, on top and
// unfocusable while collapsed.
TEST_F(AppDelegateTest, LaunchShowsTheIslandAtTheTopCentreOutOfEveryList) {
    launch();
    EXPECT_EQ(panel().windowTitle(), "Orlavo");
    EXPECT_TRUE(panel().isVisible());
    // No top panel on the test screen: the band is the minimum 24.
    EXPECT_EQ(panel().geometry(), QRect(screen().x() + (screen().width() - 320) / 2, screen().y(), 320, 24));
    const Qt::WindowFlags flags = panel().windowHandle()->flags();
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel().testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_GE(desktop->keptOutOfLists, 1);
    EXPECT_EQ(desktop->onTop, panel().windowHandle());
    EXPECT_EQ(model().topBand(), 24);
    EXPECT_EQ(model().notchWidth(), std::nullopt);
    EXPECT_NE(panel().findChild<QWidget*>("content"), nullptr);
}

// The pill is 268 by 40 and 8 pixels below the top. On a 1920-wide screen x = (1920 - 268) / 2 =
// 826. It loses the bypass flag, becomes a managed window, and is no longer the desktop's
// kept-on-top window.
TEST_F(AppDelegateTest, PillIsAManagedWindowBelowTheTopEdgeAndSwitchesBack) {
    launch();
    model().setIsland(false);
    EXPECT_EQ(panel().geometry(),
              QRect(screen().x() + (screen().width() - 268) / 2, screen().y() + 8, 268, 40));
    EXPECT_FALSE(panel().windowHandle()->flags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(panel().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(desktop->onTop, nullptr);

    model().setIsland(true);
    EXPECT_TRUE(panel().windowHandle()->flags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().geometry().y(), screen().y());
}

// The content widget must fill the panel, so the panel and the content both take the size the
// model reports.
TEST_F(AppDelegateTest, EveryPlacementTakesThePanelSize) {
    launch();
    model().setOnboarded(true);
    delegate->expand(true);
    const Size size = model().panelSize();
    EXPECT_EQ(panel().size(), QSize(static_cast<int>(size.width), static_cast<int>(size.height)));
    EXPECT_EQ(panel().findChild<QWidget*>("content")->size(), panel().size());
}

// The focus card goes with a run whose setting was turned off meanwhile, at Stop or when the run
// ends: the size the model counts shrinks with no call to reposition, and the panel follows.
TEST_F(AppDelegateTest, PlacedAgainWheneverTheCountedSizeChanges) {
    // The counted size grows while a focus run is active and shrinks back when it ends. Each case
    // restarts the clock because the previous case moved harness.current.
    launch();
    model().setOnboarded(true);
    delegate->expand(true);
    const auto atTheCountedSize = [&] {
        const Size size = model().panelSize();
        return panel().size() == QSize(static_cast<int>(size.width), static_cast<int>(size.height));
    };
    const int without = panel().height();
    FocusClock running;
    running.start(1500, harness.current);
    const struct {
        const char* name;
        std::function<void()> end;
    } ends[] = {
        {"stop", [&] { model().setClock(FocusClock{}); }},
        {"run ends",
         [&] {
             // 1501 seconds is one past the 1500 the run was started with, so the next tick ends
             // it.
             harness.current += std::chrono::seconds(1501);
             model().tick();
         }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        running.start(1500, harness.current);
        model().setClock(running);
        // The new size reaches the panel through the event loop, so the test waits instead of
        // checking at once.
        ASSERT_TRUE(test::runEventsUntil([&] { return panel().height() > without; }));
        EXPECT_TRUE(atTheCountedSize());
        end.end();
        ASSERT_TRUE(test::runEventsUntil([&] { return panel().height() == without; }));
        EXPECT_TRUE(atTheCountedSize());
    }
}

// With no screens to place on, switching to the pill changes neither the geometry nor the window
// flags; the island's bypass flag stays.
TEST_F(AppDelegateTest, WithoutScreensThePanelStaysAsItIs) {
    launch();
    const QRect before = panel().geometry();
    noScreens = true;
    model().setIsland(false);
    EXPECT_EQ(panel().geometry(), before);
    EXPECT_TRUE(panel().windowHandle()->flags().testFlag(Qt::X11BypassWindowManagerHint));
}

// Each case starts collapsed and emits openPanel once per entry, in order. The panel counts as
// opened by hover only when a non-explicit opening arrives while it is collapsed. Any later
// opening, of either kind, clears the mark or leaves it cleared.
TEST_F(AppDelegateTest, ExpandMarksHoverOpeningOnlyFromCollapsed) {
    struct Case {
        const char* name;
        std::vector<bool> expands; // explicit or not, in order
        bool byHover;
    };
    const std::vector<Case> cases = {
        {"hover", {false}, true},
        {"click", {true}, false},
        {"hover over an explicitly opened panel", {true, false}, false},
        {"hover over a hover-opened panel", {false, false}, false},
        {"click in a hover-opened panel's menu", {false, true}, false},
    };
    launch();
    for (const Case& test : cases) {
        delegate->collapse();
        for (const bool explicitly : test.expands) {
            emit model().openPanel(explicitly);
        }
        EXPECT_TRUE(model().expanded()) << test.name;
        EXPECT_EQ(model().expandedByHover, test.byHover) << test.name;
    }
    delegate->collapse();
    EXPECT_FALSE(model().expanded());
    EXPECT_FALSE(model().expandedByHover);
}

// Only an explicit opening takes the keyboard. Collapsing hands it back to the window that was
// active before, and only when the panel had taken it.
TEST_F(AppDelegateTest, KeyboardOnlyWhenOpenedOnPurposeAndGivenBackOnCollapse) {
    desktop->active = kOtherWindow;
    launch();

    emit model().openPanel(false);
    EXPECT_FALSE(panel().acceptsFocus()) << "hovering never takes the keyboard";
    emit model().collapsePanel();
    EXPECT_TRUE(desktop->activated.empty()) << "nothing to give back";

    emit model().openPanel(true);
    EXPECT_TRUE(panel().acceptsFocus());
    EXPECT_FALSE(panel().windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    ASSERT_TRUE(
        test::runEventsUntil([this] { return QGuiApplication::focusWindow() == panel().windowHandle(); }));
    emit model().collapsePanel();
    EXPECT_FALSE(panel().acceptsFocus());
    EXPECT_EQ(desktop->activated, std::vector<Desktop::WindowId>{kOtherWindow});
}

// A click gives the panel focus but leaves expandedByHover set, so leaving still collapses it. The
// window to hand back is the one recorded before the click.
TEST_F(AppDelegateTest, AClickInAHoverOpenedPanelTakesTheKeyboardButKeepsItHoverOpened) {
    desktop->active = kOtherWindow;
    launch();
    emit model().openPanel(false);
    click(Qt::LeftButton);
    EXPECT_TRUE(panel().acceptsFocus());
    EXPECT_TRUE(model().expanded());
    EXPECT_TRUE(model().expandedByHover) << "leaving it still collapses it";
    ASSERT_TRUE(
        test::runEventsUntil([this] { return QGuiApplication::focusWindow() == panel().windowHandle(); }));
    emit model().collapsePanel();
    EXPECT_EQ(desktop->activated, std::vector<Desktop::WindowId>{kOtherWindow})
        << "the window from before the click";
}

// The user activated another window while the panel was open, so collapsing must not steal the
// keyboard back for the window from before.
TEST_F(AppDelegateTest, TheKeyboardStaysWithAWindowTheUserChoseMeanwhile) {
    desktop->active = kOtherWindow;
    launch();
    delegate->openWorkspace();
    ASSERT_TRUE(focusReaches(panel().windowHandle()));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(focusReaches(other.windowHandle()));
    desktop->setActive(static_cast<Desktop::WindowId>(other.winId()));
    delegate->collapse();
    EXPECT_TRUE(desktop->activated.empty());
    EXPECT_FALSE(panel().acceptsFocus());
}

// Opened by a click, then the user works in another window (or the settings window the gear
// opened), then presses the panel's collapse button: the keyboard goes to that window, though the
// collapse runs before the window system reports the panel's own focus.
class CollapseByAPress : public AppDelegateTest, public ::testing::WithParamInterface<bool> {};

// The parameter picks the settings window or an ordinary widget as the window used last.
TEST_P(CollapseByAPress, GivesTheKeyboardToTheWindowUsedLast) {
    const bool settingsWindow = GetParam();
    desktop->active = kOtherWindow;
    launch();
    delegate->openWorkspace();
    ASSERT_TRUE(focusReaches(panel().windowHandle()));

    QWidget other;
    // Stays kThirdWindow on the non-settings path: the fake desktop is told a foreign window is
    // active, not the test widget.
    Desktop::WindowId usedLast = kThirdWindow;
    if (settingsWindow) {
        delegate->showSettings();
        usedLast = static_cast<Desktop::WindowId>(delegate->settings()->winId());
    } else {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(focusReaches(other.windowHandle()));
    }
    desktop->setActive(usedLast);
    // Lets pending activations settle, then clears them, so only the collapse's own activation is
    // checked.
    test::runEventsFor(20);
    desktop->activated.clear();

    click(Qt::LeftButton);
    // The island has the keyboard now: the window manager reports no active window.
    desktop->setActive(std::nullopt);
    delegate->collapse();
    EXPECT_EQ(desktop->activated, std::vector<Desktop::WindowId>{usedLast});
    EXPECT_FALSE(panel().acceptsFocus());
}

// Gives each boolean case a readable name in the test output.
INSTANTIATE_TEST_SUITE_P(AnotherApplicationOrSettings, CollapseByAPress, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& settingsWindow) {
                             return settingsWindow.param ? "TheSettingsWindow" : "AnotherApplication";
                         });

// Escape is sent straight to the panel widget; it collapses, drops focus and hands the keyboard
// back like any collapse.
TEST_F(AppDelegateTest, EscapeCollapses) {
    desktop->active = kOtherWindow;
    launch();
    delegate->openWorkspace();
    ASSERT_TRUE(
        test::runEventsUntil([this] { return QGuiApplication::focusWindow() == panel().windowHandle(); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel(), &escape);
    EXPECT_FALSE(model().expanded());
    EXPECT_FALSE(panel().acceptsFocus());
    EXPECT_EQ(desktop->activated, std::vector<Desktop::WindowId>{kOtherWindow});
}

// A secondary click opens the delegate's menu and leaves the panel collapsed; the primary click
// afterwards still opens it through the content.
TEST_F(AppDelegateTest, ASecondaryClickOpensTheMenuAndNeverThePanel) {
    launch();
    click(Qt::RightButton);
    EXPECT_FALSE(model().expanded());
    EXPECT_TRUE(delegate->menu()->isVisible());
    delegate->menu()->hide();

    click(Qt::LeftButton);
    EXPECT_TRUE(model().expanded()) << "the primary button still reaches the content";
}

// A place with a menu of its own (a shelf item) gets the secondary click's offer; the panel's
// menu opens everywhere else.
TEST_F(AppDelegateTest, ASecondaryClickOnAPlaceWithItsOwnMenuOpensThatMenu) {
    // A secondary click on the item goes to the item's own menu handler. Anywhere else on the
    // panel it opens the panel's menu.
    launch();
    auto* item = panel().findChild<ItemWithMenu*>("item");
    ASSERT_NE(item, nullptr);
    // kArea.center() is (219, 9): QRect's right edge is 239 and its bottom 19, and the centre
    // halves the edge sums.
    click(Qt::RightButton, QPointF(ItemWithMenu::kArea.center()));
    EXPECT_EQ(item->offers, 1);
    EXPECT_FALSE(delegate->menu()->isVisible());
    EXPECT_EQ(item->presses, 0) << "never as a click";
    EXPECT_FALSE(model().expanded());

    click(Qt::RightButton, QPointF(10, 10));
    EXPECT_EQ(item->offers, 1);
    EXPECT_TRUE(delegate->menu()->isVisible());
    delegate->menu()->hide();
}

// The tray icon shares the same menu object as the panel. The order checked here is the one the
// parameterised settings test depends on when it triggers actions()[1].
TEST_F(AppDelegateTest, MenuEntriesInOrderServeTrayAndPanel) {
    tray = true;
    launch();
    const QList<QAction*> actions = delegate->menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Open Workspace");
    EXPECT_EQ(actions[1]->text(), "Settings…");
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions[2]->text(), "Hide Panel");
    EXPECT_EQ(actions[3]->text(), "Quit Orlavo");
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    ASSERT_NE(delegate->status(), nullptr);
    EXPECT_EQ(delegate->status()->contextMenu(), delegate->menu());
    EXPECT_EQ(delegate->status()->toolTip(), "Orlavo");
    EXPECT_FALSE(delegate->status()->icon().isNull());

    // Triggering Quit only bumps the counter; Settings creates and shows the settings window on
    // demand.
    actions[3]->trigger();
    EXPECT_EQ(quits, 1);
    actions[1]->trigger();
    ASSERT_NE(delegate->settings(), nullptr);
    EXPECT_TRUE(delegate->settings()->isVisible());
}

// Hiding keeps the expanded state but drops focus. Placement and hover openings leave it hidden;
// only an explicit opening such as openWorkspace shows it again.
TEST_F(AppDelegateTest, HidePanelUntilTheNextExplicitOpening) {
    launch();
    model().setOnboarded(true);
    delegate->expand(true);
    delegate->hidePanel();
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(model().expanded()) << "hiding leaves the state";
    EXPECT_FALSE(panel().acceptsFocus());

    model().setIsland(false);
    delegate->expand(false);
    EXPECT_FALSE(panel().isVisible()) << "neither placing nor hovering brings it back";

    delegate->openWorkspace();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(panel().acceptsFocus());
}

// A full-screen window on the panel's screen hides it unless the fullscreen setting allows it.
// Moving the rect a screen width plus 100 pixels to the right puts it wholly off this screen. The
// final steps show that a Hide Panel request outlasts the end of full screen.
TEST_F(AppDelegateTest, FullScreenWindowOnItsScreenHidesThePanelUnlessAllowed) {
    launch();
    desktop->setFullScreen(screen());
    EXPECT_FALSE(panel().isVisible());

    model().setFullscreen(true);
    EXPECT_TRUE(panel().isVisible()) << "shown with full-screen apps";
    model().setFullscreen(false);
    EXPECT_FALSE(panel().isVisible());

    desktop->setFullScreen(std::nullopt);
    EXPECT_TRUE(panel().isVisible()) << "back when full screen ends";

    desktop->setFullScreen(screen().translated(screen().width() + 100, 0));
    EXPECT_TRUE(panel().isVisible()) << "a full-screen window on another screen";

    desktop->setFullScreen(screen());
    delegate->hidePanel();
    desktop->setFullScreen(std::nullopt);
    EXPECT_FALSE(panel().isVisible()) << "Hide Panel still holds";
}

// Only a window the window manager leaves alone stays above a full-screen one: the pill becomes
// one while it shows over it, and is kept on top like the island.
TEST_F(AppDelegateTest, ThePillOverAFullScreenWindowIsKeptOnTopLikeTheIsland) {
    // The pill takes the bypass flag and the kept-on-top role only while a full-screen window is
    // present. Its geometry does not change, and both revert when full screen ends.
    launch();
    model().setIsland(false);
    model().setFullscreen(true);
    const QRect pill = panel().geometry();
    EXPECT_EQ(desktop->onTop, nullptr);

    desktop->setFullScreen(screen());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(panel().windowHandle()->flags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_EQ(desktop->onTop, panel().windowHandle());
    EXPECT_EQ(panel().geometry(), pill) << "still the pill, where it was";

    desktop->setFullScreen(std::nullopt);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_FALSE(panel().windowHandle()->flags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_EQ(desktop->onTop, nullptr);
    EXPECT_EQ(panel().geometry(), pill);
}

// Qt may report a screen without its top panel (it does at start with several monitors): the
// band and the pill follow the desktop's work area, and its changes.
TEST_F(AppDelegateTest, TheDesktopsWorkAreaPlacesThePanel) {
    // A work area starting 32 pixels down makes the band 32 high and puts the pill at 32 + 8 = 40.
    // With no work area the pill falls back to 8. A 48-pixel area gives 48 + 8 = 56 and a band of
    // 48.
    desktop->workArea = screen().adjusted(0, 32, 0, 0);
    launch();
    EXPECT_EQ(model().topBand(), 32);
    EXPECT_EQ(panel().geometry().height(), 32);
    model().setIsland(false);
    EXPECT_EQ(panel().geometry().y(), screen().y() + 40);

    desktop->setWorkArea(std::nullopt);
    EXPECT_TRUE(test::runEventsUntil([this] { return panel().geometry().y() == screen().y() + 8; }));
    desktop->setWorkArea(screen().adjusted(0, 48, 0, 0));
    EXPECT_TRUE(test::runEventsUntil([this] { return panel().geometry().y() == screen().y() + 56; }));
    EXPECT_EQ(model().topBand(), 48);
}

// Without compositing the panel is masked to the shape, so the rounded corner point (0, 0) falls
// outside, and the spring is turned off. After displaysChanged reports compositing, the mask is
// cleared and the spring is allowed again.
TEST_F(AppDelegateTest, WithoutACompositorClipsToTheSurfaceAndDropsTheSpring) {
    desktop->compositing = false;
    launch();
    EXPECT_FALSE(panel().mask().isEmpty());
    EXPECT_FALSE(panel().mask().contains(QPoint(0, 0))) << "the rounded corner is clipped";
    EXPECT_FALSE(springAllowed);

    desktop->compositing = true;
    delegate->displaysChanged();
    EXPECT_TRUE(panel().mask().isEmpty());
    EXPECT_TRUE(springAllowed);
}

// The first show centres the fixed 560 by 500 window on the available area, allowing two pixels of
// rounding. Later shows reuse the same widget and keep wherever it was moved.
TEST_F(AppDelegateTest, SettingsWindowCentredOnceThenKeepsItsPlace) {
    launch();
    emit model().openSettings();
    QWidget* settings = delegate->settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->windowTitle(), "Orlavo Settings");
    EXPECT_EQ(settings->size(), QSize(560, 500));
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((settings->geometry().center() - centre).manhattanLength(), 2);

    settings->move(30, 40);
    settings->close();
    EXPECT_FALSE(settings->isVisible());
    delegate->showSettings();
    EXPECT_EQ(delegate->settings(), settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->pos(), QPoint(30, 40));
}

// winId is read inside the check because closing destroys the native window, and the id after
// remapping may differ.
TEST_F(AppDelegateTest, SettingsWindowIsRaisedOnceOnScreenEachTime) {
    launch();
    // The window that is on screen now; closing it destroys the native window.
    const auto raised = [this](std::size_t times) {
        return test::runEventsUntil([&] {
            return desktop->activated.size() == times &&
                   desktop->activated.back() == static_cast<Desktop::WindowId>(delegate->settings()->winId());
        });
    };
    delegate->showSettings();
    EXPECT_TRUE(raised(1)) << "once mapped";
    delegate->showSettings();
    EXPECT_TRUE(raised(2)) << "already on screen";
    delegate->settings()->close();
    delegate->showSettings();
    EXPECT_TRUE(raised(3)) << "mapped again";
    // And no more within 50 ms.
    test::runEventsFor(50);
    EXPECT_EQ(desktop->activated.size(), 3u);
}

// The shelf option holds a relative name, an empty entry and an absolute path; two files reach the
// shelf. The options are applied in the order shelf, Claude link, expanded, settings, which the
// announcement order below checks.
TEST_F(AppDelegateTest, StartUpOptionsInTheirOrder) {
    test::writeFile(folder / "a.txt", "a");
    test::writeFile(folder / "b.txt", "b");
    launch({"Orlavo", "--settings=monitors", "--expanded", "--connect-claude",
            "--shelf=a.txt,," + (folder / "b.txt").string()});
    EXPECT_EQ(model().shelf().size(), 2u);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(model().claudeLink(), ClaudeLink::State::connected);
    EXPECT_TRUE(test::runEventsUntil([this] { return harness.usage->calls() >= 2; }))
        << "the model's first scan and the link's";
    EXPECT_FALSE(model().expanded()) << "the settings window, opened last, collapsed it";
    EXPECT_FALSE(panel().acceptsFocus());
    EXPECT_EQ(model().settingsTab(), "monitors");
    ASSERT_NE(delegate->settings(), nullptr);
    EXPECT_TRUE(delegate->settings()->isVisible());

    // The position of the first announcement of a field; a field never announced yields the list's
    // size.
    const auto first = [this](AppModel::Field field) {
        return std::find(harness.announced.begin(), harness.announced.end(), field) -
               harness.announced.begin();
    };
    EXPECT_LT(first(AppModel::Field::shelf), first(AppModel::Field::claudeLink));
    EXPECT_LT(first(AppModel::Field::claudeLink), first(AppModel::Field::expanded));
    EXPECT_LT(first(AppModel::Field::expanded), first(AppModel::Field::settingsTab));
}

// An expanded panel would cover the settings window's title bar and first rows: opening the
// settings window collapses it, and the keyboard goes to the settings window instead of back to
// the window the panel took it from.
struct SettingsOverThePanel {
    // A readable case name, the launch arguments, and an optional action run after launch; an
    // empty action means the arguments alone open both.
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(AppDelegate&, AppModel&)> open;
};

class SettingsOverAnExpandedPanel : public AppDelegateTest,
                                    public ::testing::WithParamInterface<SettingsOverThePanel> {};

// Whichever way the settings window appears over an expanded panel, the panel ends collapsed at
// the 24-pixel band. Exactly one window is activated, the settings window, and it gets the
// keyboard.
TEST_P(SettingsOverAnExpandedPanel, CollapseItAndTakeTheKeyboard) {
    desktop->active = kOtherWindow;
    launch(GetParam().arguments);
    if (GetParam().open) {
        GetParam().open(*delegate, model());
    }
    EXPECT_FALSE(model().expanded());
    EXPECT_FALSE(model().expandedByHover);
    EXPECT_FALSE(panel().acceptsFocus());
    EXPECT_EQ(panel().height(), 24) << "placed collapsed";
    ASSERT_NE(delegate->settings(), nullptr);
    EXPECT_TRUE(delegate->settings()->isVisible());
    const auto settings = static_cast<Desktop::WindowId>(delegate->settings()->winId());
    EXPECT_TRUE(test::runEventsUntil([&] { return !desktop->activated.empty(); }));
    EXPECT_EQ(desktop->activated, std::vector<Desktop::WindowId>{settings})
        << "activated the settings window only, never the window from before the panel";
    EXPECT_TRUE(focusReaches(delegate->settings()->windowHandle()));
}

INSTANTIATE_TEST_SUITE_P(Openings, SettingsOverAnExpandedPanel,
                         ::testing::Values(SettingsOverThePanel{"ExpandedAndSettingsAtStart",
                                                                {"Orlavo", "--expanded", "--settings"},
                                                                {}},
                                           SettingsOverThePanel{"OpenWorkspaceThenTheMenusSettings",
                                                                {"Orlavo"},
                                                                [](AppDelegate& opened, AppModel&) {
                                                                    opened.openWorkspace();
                                                                    // Index 1 is Settings in the menu order checked
                                                                    // above.
                                                                    opened.menu()->actions()[1]->trigger();
                                                                }},
                                           SettingsOverThePanel{"TheGearOfAPanelOpenedByAClick",
                                                                {"Orlavo"},
                                                                [](AppDelegate&, AppModel& opened) {
                                                                    emit opened.openPanel(true);
                                                                    emit opened.openSettings();
                                                                }},
                                           SettingsOverThePanel{"TheGearOfAHoverOpenedPanel",
                                                                {"Orlavo"},
                                                                [](AppDelegate&, AppModel& opened) {
                                                                    emit opened.openPanel(false);
                                                                    emit opened.openSettings();
                                                                }}),
                         [](const ::testing::TestParamInfo<SettingsOverThePanel>& test) {
                             return std::string(test.param.name);
                         });

// The menu shows Ctrl+, and Ctrl+Q; they work in the panel and in the settings window alike.
TEST_F(AppDelegateTest, TheMenusKeysWorkInThePanelAndTheSettingsWindow) {
    // Ctrl+, opens settings from the panel and is harmless in the settings window. Ctrl+Q reaches
    // the quit counter from either window.
    launch();
    const auto activeWindowIs = [](const QWidget* window) {
        return test::runEventsUntil([window] { return QApplication::activeWindow() == window; });
    };
    delegate->openWorkspace();
    ASSERT_TRUE(activeWindowIs(&panel()));
    QTest::keyClick(&panel(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(delegate->settings(), nullptr) << "Ctrl+, in the panel";
    EXPECT_TRUE(delegate->settings()->isVisible());
    ASSERT_TRUE(activeWindowIs(delegate->settings()));

    QTest::keyClick(delegate->settings(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1) << "Ctrl+Q in the settings window";

    delegate->settings()->close();
    delegate->openWorkspace();
    ASSERT_TRUE(activeWindowIs(&panel()));
    QTest::keyClick(&panel(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2) << "Ctrl+Q in the panel";

    delegate->showSettings();
    ASSERT_TRUE(activeWindowIs(delegate->settings()));
    delegate->settings()->move(30, 40);
    QTest::keyClick(delegate->settings(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(delegate->settings()->isVisible()) << "Ctrl+, in the settings window keeps it";
    EXPECT_EQ(quits, 2);
}

// A bare --settings opens the window on the model's current tab, "general" here, and does not
// expand the panel.
TEST_F(AppDelegateTest, SettingsAloneKeepsTheCurrentTab) {
    launch({"Orlavo", "--settings"});
    EXPECT_EQ(model().settingsTab(), "general");
    EXPECT_TRUE(delegate->settings()->isVisible());
    EXPECT_FALSE(model().expanded());
}

// A later launch's options act as they would at start-up; one without any opens the workspace,
// which also brings back a hidden panel.
TEST_F(AppDelegateTest, ALaterLaunchActsAsItsOptionsWouldAtStartUp) {
    // A hand-over with no options acts like openWorkspace: it shows a hidden panel, expands it and
    // takes focus. One with options applies them exactly as start-up does and leaves the panel
    // collapsed.
    launch();
    delegate->hidePanel();
    ASSERT_FALSE(panel().isVisible());
    delegate->handOver(CommandLineOptions::parse({"Orlavo"}, folder.path()));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(model().expanded());
    EXPECT_TRUE(panel().acceptsFocus());

    delegate->collapse();
    test::writeFile(folder / "a.txt", "a");
    delegate->handOver(CommandLineOptions::parse(
        {"Orlavo", "--settings=about", "--shelf=a.txt", "--connect-claude"}, folder.path()));
    EXPECT_EQ(model().shelf().size(), 1u);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(model().settingsTab(), "about");
    ASSERT_NE(delegate->settings(), nullptr);
    EXPECT_TRUE(delegate->settings()->isVisible());
    EXPECT_FALSE(model().expanded()) << "only a launch without options opens the workspace";
}

// settle lets start-up scans finish before counting. Waking sets the model's clock to the harness
// time, 3600 here, triggers one more scan and refreshes the screen list.
TEST_F(AppDelegateTest, WakingCatchesUp) {
    launch();
    harness.settle();
    const int scansBefore = harness.usage->calls();
    harness.current = test::at(3600);
    ASSERT_TRUE(*wake);
    (*wake)();
    EXPECT_EQ(model().now(), test::at(3600));
    EXPECT_TRUE(test::runEventsUntil([&] { return harness.usage->calls() == scansBefore + 1; }));
    EXPECT_EQ(model().screens(), QGuiApplication::screens());
}

// The stamp holds a single decimal count of monotonic nanoseconds, so it must be positive and no
// later than the test's own monotonic reading. After the file is removed, a repaint writes
// nothing, and the folder must be left empty.
TEST_F(AppDelegateTest, StampsTheFirstPaintedFrameOnce) {
    firstPaintFile = QString::fromStdString((folder / "first-paint").string());
    launch();
    const std::filesystem::path stamp = folder / "first-paint";
    ASSERT_TRUE(test::runEventsUntil([&] { return std::filesystem::exists(stamp); }));
    std::ifstream file(stamp);
    long long nanoseconds = 0;
    file >> nanoseconds;
    EXPECT_TRUE(file.eof()) << "a bare decimal number";
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    EXPECT_GT(nanoseconds, 0);
    EXPECT_LE(nanoseconds, static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);

    std::filesystem::remove(stamp);
    panel().repaint();
    // Nothing written within 50 ms.
    test::runEventsFor(50);
    EXPECT_FALSE(std::filesystem::exists(stamp)) << "only the first frame";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0)
        << "no temporary file left";
}

// After the delegate is destroyed, the model's window signals must reach nothing: the panel stays
// collapsed, and the model still reports the collapsed island's width of 320.
TEST_F(AppDelegateTest, WindowSignalsDoNothingOnceTheDelegateIsGone) {
    launch();
    delegate.reset();
    emit model().openPanel(true);
    emit model().reposition();
    emit model().openSettings();
    emit model().collapsePanel();
    EXPECT_FALSE(model().expanded());
    EXPECT_EQ(model().panelSize().width, 320) << "still the collapsed island's";
}

} // namespace
} // namespace orlavo
