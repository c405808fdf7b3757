/*
 * Exercises AppDelegate together with the panel window, the menu, the tray icon and the settings
 * window it manages, over a model harness and a fake desktop. launch wires every part to fixture
 * state: a fake desktop and sleep watcher whose state the test shares, a screen list that can be
 * emptied, counters for Claude links and quits, and content whose press opens the panel. It then
 * starts the delegate with the given arguments. Tests drive the model or the delegate and check
 * panel geometry, window flags, keyboard hand-over, visibility rules, start-up options and that
 * nothing happens once the delegate is gone.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include "model/AppModelFakes.h"
#include "shell/window/AppDelegate.h"
#include "shell/window/WorkspacePanel.h"
#include "support/DesktopFakes.h"
#include "support/TemporaryFolder.h"

namespace orlavo {
namespace {

// Content that opens the collapsed panel on any press, whatever the button: a secondary click
// must still never reach it.
class OpeningContent : public QWidget {
  public:
    // Tests find this widget inside the panel by its object name "content".
    explicit OpeningContent(AppModel& model) : model_(model) { setObjectName("content"); }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        if (!model_.expanded()) {
            // true marks the opening as explicit, not by hover.
            model_.openPanel(true);
        }
    }

  private:
    AppModel& model_;
};

// Another application's window; far from the small ids the offscreen platform gives our own.
constexpr Desktop::WindowId kOtherWindow = 0x3a00007;

class AppDelegateTest : public ::testing::Test {
  protected:
    // harness.make comes first because the delegate is built over the model. The parts capture
    // this or shared fixture state. delegate is the last member, so it is destroyed before
    // everything it refers to.
    AppDelegate& launch(std::vector<std::string> arguments = {"Orlavo"}) {
        AppModel& model = harness.make();
        AppDelegate::Parts parts;
        // The factory returns the content widget, a rounded-rectangle path of radius 12 over the
        // content's rect, and a callback that records in springAllowed whether the spring is
        // allowed.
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
        // The fake desktop gets the shared state, so the test can still change the active window,
        // full screen and compositing after launch, and read the activations.
        parts.desktop = std::make_unique<test::FakeDesktop>(desktop);
        // The watcher stores its wake callback into wake, which WakingCatchesUp later calls by
        // hand.
        parts.sleepWatcher = std::make_unique<test::FakeSleepWatcher>(wake);
        // noScreens is read on every call, so setting it after launch empties the screen list from
        // then on.
        parts.screens = [this] { return noScreens ? QList<QScreen*>{} : QGuiApplication::screens(); };
        parts.trayIcon = tray;
        parts.connectClaude = [this] {
            ++links;
            return ClaudeLink::State::connected;
        };
        parts.quit = [this] { ++quits; };
        parts.currentFolder = folder.path();
        parts.firstPaintFile = firstPaintFile;
        delegate = std::make_unique<AppDelegate>(model, std::move(parts));
        delegate->launch(arguments);
        return *delegate;
    }

    AppModel& model() { return *harness.model; }
    WorkspacePanel& panel() { return *delegate->panel(); }
    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }

    // Press and release at (10, 10) are sent to the panel's native window, as a real click would
    // arrive.
    void click(Qt::MouseButton button) {
        const QPointF inside(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, inside, panel().mapToGlobal(inside), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(panel().windowHandle(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, panel().mapToGlobal(inside), button,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel().windowHandle(), &release);
    }

    test::TemporaryFolder folder;
    test::ModelHarness harness;
    std::shared_ptr<test::FakeDesktop::State> desktop = std::make_shared<test::FakeDesktop::State>();
    std::shared_ptr<std::function<void()>> wake = std::make_shared<std::function<void()>>();
    bool noScreens = false;
    bool tray = false;
    bool springAllowed = true;
    int links = 0;
    int quits = 0;
    QString firstPaintFile;
    std::unique_ptr<AppDelegate> delegate;
};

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

TEST_F(AppDelegateTest, PillIsAManagedWindowBelowTheTopEdgeAndSwitchesBack) {
    launch();
    model().setIsland(false);
    // The pill is 268 by 40 and sits 8 pixels below the top; on a screen 1920 wide it is at x =
    // (1920 − 268) / 2 = 826.
    EXPECT_EQ(panel().geometry(),
              QRect(screen().x() + (screen().width() - 268) / 2, screen().y() + 8, 268, 40));
    EXPECT_FALSE(panel().windowHandle()->flags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(panel().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel().isVisible());
    // The pill no longer asks the desktop to keep it on top, so onTop is cleared.
    EXPECT_EQ(desktop->onTop, nullptr);

    model().setIsland(true);
    EXPECT_TRUE(panel().windowHandle()->flags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().geometry().y(), screen().y());
}

TEST_F(AppDelegateTest, EveryPlacementTakesThePanelSize) {
    launch();
    model().setOnboarded(true);
    delegate->expand(true);
    const Size size = model().panelSize();
    // The panel and its content both take the model's panelSize, truncated to whole pixels.
    EXPECT_EQ(panel().size(), QSize(static_cast<int>(size.width), static_cast<int>(size.height)));
    EXPECT_EQ(panel().findChild<QWidget*>("content")->size(), panel().size());
}

TEST_F(AppDelegateTest, WithoutScreensThePanelStaysAsItIs) {
    launch();
    const QRect before = panel().geometry();
    noScreens = true;
    model().setIsland(false);
    // With no screens, placement is skipped: neither the geometry nor the bypass flag changes from
    // the island's.
    EXPECT_EQ(panel().geometry(), before);
    EXPECT_TRUE(panel().windowHandle()->flags().testFlag(Qt::X11BypassWindowManagerHint));
}

TEST_F(AppDelegateTest, ExpandMarksHoverOpeningOnlyFromCollapsed) {
    struct Case {
        const char* name;
        std::vector<bool> expands; // explicit or not, in order
        bool byHover;
    };
    // Each case starts from collapsed and applies its opens in order. Only a single hover from
    // collapsed leaves expandedByHover true; any second open, even another hover, leaves it false.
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
            model().openPanel(explicitly);
        }
        EXPECT_TRUE(model().expanded()) << test.name;
        EXPECT_EQ(model().expandedByHover, test.byHover) << test.name;
    }
    delegate->collapse();
    EXPECT_FALSE(model().expanded());
    EXPECT_FALSE(model().expandedByHover);
}

TEST_F(AppDelegateTest, KeyboardOnlyWhenOpenedOnPurposeAndGivenBackOnCollapse) {
    // kOtherWindow is active before launch, so the delegate has a window to give the keyboard back
    // to.
    desktop->active = kOtherWindow;
    launch();

    model().openPanel(false);
    EXPECT_FALSE(panel().acceptsFocus()) << "hovering never takes the keyboard";
    model().collapsePanel();
    // A hover opening never took the keyboard, so collapsing activates nothing.
    EXPECT_TRUE(desktop->activated.empty()) << "nothing to give back";

    model().openPanel(true);
    EXPECT_TRUE(panel().acceptsFocus());
    EXPECT_FALSE(panel().windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    ASSERT_TRUE(
        test::runEventsUntil([this] { return QGuiApplication::focusWindow() == panel().windowHandle(); }));
    model().collapsePanel();
    EXPECT_FALSE(panel().acceptsFocus());
    // Collapsing hands the keyboard back to the window that was active before the explicit
    // opening.
    EXPECT_EQ(desktop->activated, std::vector<Desktop::WindowId>{kOtherWindow});
}

TEST_F(AppDelegateTest, AClickInAHoverOpenedPanelTakesTheKeyboardButKeepsItHoverOpened) {
    desktop->active = kOtherWindow;
    launch();
    model().openPanel(false);
    // The click makes the panel take the keyboard without making the opening explicit.
    click(Qt::LeftButton);
    EXPECT_TRUE(panel().acceptsFocus());
    EXPECT_TRUE(model().expanded());
    EXPECT_TRUE(model().expandedByHover) << "leaving it still collapses it";
    ASSERT_TRUE(
        test::runEventsUntil([this] { return QGuiApplication::focusWindow() == panel().windowHandle(); }));
    model().collapsePanel();
    EXPECT_EQ(desktop->activated, std::vector<Desktop::WindowId>{kOtherWindow})
        << "the window from before the click";
}

// The user activates another window while the panel is open, so collapsing must not pull
// activation back to kOtherWindow.
TEST_F(AppDelegateTest, TheKeyboardStaysWithAWindowTheUserChoseMeanwhile) {
    desktop->active = kOtherWindow;
    launch();
    delegate->openWorkspace();
    ASSERT_TRUE(
        test::runEventsUntil([this] { return QGuiApplication::focusWindow() == panel().windowHandle(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::runEventsUntil([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }));
    delegate->collapse();
    EXPECT_TRUE(desktop->activated.empty());
    EXPECT_FALSE(panel().acceptsFocus());
}

TEST_F(AppDelegateTest, EscapeCollapses) {
    desktop->active = kOtherWindow;
    launch();
    delegate->openWorkspace();
    ASSERT_TRUE(
        test::runEventsUntil([this] { return QGuiApplication::focusWindow() == panel().windowHandle(); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape collapses the panel and hands the keyboard back just as a normal collapse does.
    QCoreApplication::sendEvent(&panel(), &escape);
    EXPECT_FALSE(model().expanded());
    EXPECT_FALSE(panel().acceptsFocus());
    EXPECT_EQ(desktop->activated, std::vector<Desktop::WindowId>{kOtherWindow});
}

TEST_F(AppDelegateTest, ASecondaryClickOpensTheMenuAndNeverThePanel) {
    launch();
    click(Qt::RightButton);
    // OpeningContent opens on any button, so an expanded model here would mean the right press
    // reached it.
    EXPECT_FALSE(model().expanded());
    EXPECT_TRUE(delegate->menu()->isVisible());
    delegate->menu()->hide();

    click(Qt::LeftButton);
    EXPECT_TRUE(model().expanded()) << "the primary button still reaches the content";
}

TEST_F(AppDelegateTest, MenuEntriesInOrderServeTrayAndPanel) {
    // With tray set, the delegate creates a status icon whose context menu is the same menu.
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

    // Quit calls parts.quit, which only counts, so the test process keeps running.
    actions[3]->trigger();
    EXPECT_EQ(quits, 1);
    actions[1]->trigger();
    ASSERT_NE(delegate->settings(), nullptr);
    EXPECT_TRUE(delegate->settings()->isVisible());
}

TEST_F(AppDelegateTest, HidePanelUntilTheNextExplicitOpening) {
    launch();
    model().setOnboarded(true);
    delegate->expand(true);
    delegate->hidePanel();
    EXPECT_FALSE(panel().isVisible());
    // Hiding takes the panel off screen and drops the keyboard but keeps the model expanded.
    EXPECT_TRUE(model().expanded()) << "hiding leaves the state";
    EXPECT_FALSE(panel().acceptsFocus());

    model().setIsland(false);
    delegate->expand(false);
    EXPECT_FALSE(panel().isVisible()) << "neither placing nor hovering brings it back";

    // An explicit opening such as openWorkspace lifts the hide.
    delegate->openWorkspace();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(panel().acceptsFocus());
}

TEST_F(AppDelegateTest, FullScreenWindowOnItsScreenHidesThePanelUnlessAllowed) {
    launch();
    // A full-screen rectangle equal to the panel's screen hides the panel, unless the model's
    // fullscreen setting allows it.
    desktop->setFullScreen(screen());
    EXPECT_FALSE(panel().isVisible());

    model().setFullscreen(true);
    EXPECT_TRUE(panel().isVisible()) << "shown with full-screen apps";
    model().setFullscreen(false);
    EXPECT_FALSE(panel().isVisible());

    desktop->setFullScreen(std::nullopt);
    EXPECT_TRUE(panel().isVisible()) << "back when full screen ends";

    // This rectangle is shifted one screen width plus 100 to the right, off the panel's screen.
    desktop->setFullScreen(screen().translated(screen().width() + 100, 0));
    EXPECT_TRUE(panel().isVisible()) << "a full-screen window on another screen";

    desktop->setFullScreen(screen());
    delegate->hidePanel();
    // Hide Panel still holds after full screen ends.
    desktop->setFullScreen(std::nullopt);
    EXPECT_FALSE(panel().isVisible()) << "Hide Panel still holds";
}

TEST_F(AppDelegateTest, WithoutACompositorClipsToTheSurfaceAndDropsTheSpring) {
    // Without compositing, the panel is masked to the content's rounded path, so the corner pixel
    // (0, 0) is outside the mask, and the spring callback receives false. displaysChanged reads
    // compositing again, clears the mask and allows the spring.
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

TEST_F(AppDelegateTest, SettingsWindowCentredOnceThenKeepsItsPlace) {
    launch();
    model().openSettings();
    QWidget* settings = delegate->settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->windowTitle(), "Orlavo Settings");
    EXPECT_EQ(settings->size(), QSize(560, 500));
    // The window's size is fixed: its minimum equals its maximum.
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The window's centre must lie within 2 pixels, by Manhattan distance, of the available area's
    // centre.
    EXPECT_LE((settings->geometry().center() - centre).manhattanLength(), 2);

    settings->move(30, 40);
    settings->close();
    EXPECT_FALSE(settings->isVisible());
    delegate->showSettings();
    EXPECT_EQ(delegate->settings(), settings);
    EXPECT_TRUE(settings->isVisible());
    // Showing it again reuses the same window and keeps the moved position instead of centring
    // again.
    EXPECT_EQ(settings->pos(), QPoint(30, 40));
}

TEST_F(AppDelegateTest, SettingsWindowIsRaisedOnceOnScreenEachTime) {
    launch();
    // The window that is on screen now; closing it destroys the native window.
    const auto raised = [this](std::size_t times) {
        // The settings window's winId is read inside each wait, because a window shown again after
        // closing has a new native id.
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

TEST_F(AppDelegateTest, StartUpOptionsInTheirOrder) {
    test::writeFile(folder / "a.txt", "a");
    test::writeFile(folder / "b.txt", "b");
    // The options ask for the Monitors settings tab, an expanded panel, a Claude link, and a shelf
    // list of a relative name, an empty item and an absolute path. The shelf ends up with 2 items,
    // so the empty item adds nothing and a.txt is resolved against currentFolder.
    launch({"Orlavo", "--settings=monitors", "--expanded", "--connect-claude",
            "--shelf=a.txt,," + (folder / "b.txt").string()});
    EXPECT_EQ(model().shelf().size(), 2u);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(model().claudeLink(), ClaudeLink::State::connected);
    EXPECT_TRUE(test::runEventsUntil([this] { return harness.usage->calls() >= 2; }))
        << "the model's first scan and the link's";
    EXPECT_TRUE(model().expanded());
    EXPECT_FALSE(model().expandedByHover);
    EXPECT_TRUE(panel().acceptsFocus());
    EXPECT_EQ(model().settingsTab(), "monitors");
    ASSERT_NE(delegate->settings(), nullptr);
    EXPECT_TRUE(delegate->settings()->isVisible());

    // first gives the position of a field's first announcement, or the list's length if it was
    // never announced. The checks below require the order shelf, Claude link, expanded, settings
    // tab, even though --settings comes first among the arguments.
    const auto first = [this](AppModel::Field field) {
        return std::find(harness.announced.begin(), harness.announced.end(), field) -
               harness.announced.begin();
    };
    EXPECT_LT(first(AppModel::Field::shelf), first(AppModel::Field::claudeLink));
    EXPECT_LT(first(AppModel::Field::claudeLink), first(AppModel::Field::expanded));
    EXPECT_LT(first(AppModel::Field::expanded), first(AppModel::Field::settingsTab));
}

TEST_F(AppDelegateTest, SettingsAloneKeepsTheCurrentTab) {
    // --settings without a tab shows the window and leaves the tab at its current "general".
    launch({"Orlavo", "--settings"});
    EXPECT_EQ(model().settingsTab(), "general");
    EXPECT_TRUE(delegate->settings()->isVisible());
    EXPECT_FALSE(model().expanded());
}

TEST_F(AppDelegateTest, WakingCatchesUp) {
    launch();
    harness.settle();
    const int scansBefore = harness.usage->calls();
    // The clock is moved on by an hour before the stored wake callback is called. The model must
    // then read the new time, scan usage once more and read the screen list again.
    harness.current = test::at(3600);
    ASSERT_TRUE(*wake);
    (*wake)();
    EXPECT_EQ(model().now(), test::at(3600));
    EXPECT_TRUE(test::runEventsUntil([&] { return harness.usage->calls() == scansBefore + 1; }));
    EXPECT_EQ(model().screens(), QGuiApplication::screens());
}

TEST_F(AppDelegateTest, StampsTheFirstPaintedFrameOnce) {
    firstPaintFile = QString::fromStdString((folder / "first-paint").string());
    launch();
    const std::filesystem::path stamp = folder / "first-paint";
    ASSERT_TRUE(test::runEventsUntil([&] { return std::filesystem::exists(stamp); }));
    std::ifstream file(stamp);
    long long nanoseconds = 0;
    file >> nanoseconds;
    // The file holds nothing but a decimal count, so reading it must reach end of file.
    EXPECT_TRUE(file.eof()) << "a bare decimal number";
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    EXPECT_GT(nanoseconds, 0);
    // The stamp is a CLOCK_MONOTONIC reading no later than the moment of this check.
    EXPECT_LE(nanoseconds, static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);

    std::filesystem::remove(stamp);
    panel().repaint();
    // Nothing written within 50 ms.
    test::runEventsFor(50);
    EXPECT_FALSE(std::filesystem::exists(stamp)) << "only the first frame";
    // The folder must be empty once the stamp is removed, so writing the stamp left no other file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0)
        << "no temporary file left";
}

TEST_F(AppDelegateTest, CallbacksDoNothingOnceTheDelegateIsGone) {
    launch();
    // With the delegate destroyed, model calls that would reach its callbacks must do nothing. The
    // panel size stays the collapsed island's 320 wide.
    delegate.reset();
    model().openPanel(true);
    model().reposition();
    model().openSettings();
    model().collapsePanel();
    EXPECT_FALSE(model().expanded());
    EXPECT_EQ(model().panelSize().width, 320) << "still the collapsed island's";
}

} // namespace
} // namespace orlavo
