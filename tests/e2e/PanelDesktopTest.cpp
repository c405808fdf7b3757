// The real panel on a real X desktop: Xvfb, openbox and a tint2 top panel with a tray, checked with
// the X tools as a user would see it. Screenshots of each state go to the build folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include <QFileInfo>

#include "core/PanelGeometry.h"
#include "model/AppModel.h"
#include "platform/MemoryDefaults.h"
#include "platform/SettingsDefaults.h"
#include "platform/UserCalendar.h"
#include "support/DesktopSession.h"
#include "support/DesktopTest.h"
#include "support/WidgetApplication.h"

namespace orlavo::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// tint2's panel height in the fixture.
constexpr int kTopPanel = 32;
// Somewhere on the desktop far from the panel in every form.
constexpr int kAwayX = 1500;
constexpr int kAwayY = 950;

// Switches of the settings file; "onboarded" is on unless a test says otherwise.
using Settings = std::map<std::string, bool>;

// The menu band as the panel computes it from the screen and the work area under tint2.
double expectedTopBand() {
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    const Rect visible{0, 0, kScreenWidth, kScreenHeight - kTopPanel};
    return PanelGeometry::topBandHeight(screen, visible, 0);
}

// The expanded size of the demo panel with these settings, from the model's own rule.
Size expectedExpandedSize(const Settings& settings) {
    ensureWidgetApplication();
    auto defaults = std::make_unique<MemoryDefaults>();
    for (const auto& [key, value] : settings) {
        defaults->values[key] = value;
    }
    AppModel::Services services;
    services.defaults = std::move(defaults);
    services.clock = [] { return std::chrono::system_clock::now(); };
    services.calendar = [] { return userCalendar(); };
    services.demo = true;
    AppModel model(std::move(services));
    model.setTopBand(expectedTopBand());
    model.setExpanded(true);
    return model.panelSize();
}

class PanelDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ORLAVO_REQUIRE_DESKTOP();
        DesktopSession::Options options;
        options.width = kScreenWidth;
        options.height = kScreenHeight;
        options.screenshots = ORLAVO_SCREENSHOTS;
        session_ = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(session_->ready()) << session_->error();
        session_->movePointer(kAwayX, kAwayY);
    }

    void TearDown() override {
        if (session_ && panel_ != 0 && HasFailure()) {
            std::ifstream log(session_->logOf(panel_));
            const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            std::cerr << "panel output:\n" << output << "\n";
        }
    }

    DesktopSession& session() { return *session_; }

    // Written as the panel's own settings store writes them, in the file it reads under the
    // session's configuration folder.
    void writeSettings(Settings settings) {
        settings.emplace("onboarded", true);
        const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
        const std::filesystem::path file = session().configHome() / "Orlavo" / name.toStdString();
        SettingsDefaults stored(QString::fromStdString(file.string()));
        for (const auto& [key, value] : settings) {
            stored.setBoolean(key, value);
        }
    }

    // Starts the demo panel with these settings and waits for its window to show.
    void startPanel(const Settings& settings, std::vector<std::string> options = {}) {
        writeSettings(settings);
        std::vector<std::string> arguments = {ORLAVO_EXECUTABLE, "--demo"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        panel_ = session().start(arguments);
        ASSERT_NE(panel_, 0);
        ASSERT_TRUE(DesktopSession::waitUntil([&] {
            window_ = panelWindow();
            const auto shown = window_ ? session().info(*window_) : std::nullopt;
            return shown && shown->viewable;
        })) << "no panel window";
    }

    // The panel: the process's window titled "Orlavo" that is not its tray icon.
    std::optional<WindowId> panelWindow() {
        for (const WindowId window : session().windowsOf(panel_, "^Orlavo$")) {
            const auto shown = session().info(window);
            if (shown && shown->width > 100) {
                return window;
            }
        }
        return std::nullopt;
    }

    WindowInfo panelInfo() {
        return window_ ? session().info(*window_).value_or(WindowInfo{}) : WindowInfo{};
    }

    bool waitForPanel(const std::function<bool(const WindowInfo&)>& holds) {
        return DesktopSession::waitUntil([&] { return holds(panelInfo()); });
    }

    // Whether the panel keeps to `holds` all through a window of `time`, checked as it goes: for what
    // must not happen within a stated time.
    bool panelKeeps(std::chrono::milliseconds time, const std::function<bool(const WindowInfo&)>& holds) {
        const auto end = Clock::now() + time;
        do {
            if (!holds(panelInfo())) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        } while (Clock::now() < end);
        return holds(panelInfo());
    }

    static bool collapsedIsland(const WindowInfo& shown) {
        return shown.viewable && shown.height == static_cast<int>(expectedTopBand());
    }
    bool expanded(const WindowInfo& shown) const {
        return shown.viewable && shown.width == static_cast<int>(expandedSize_.width) &&
               shown.height == static_cast<int>(expandedSize_.height);
    }

    // The stand-in application, shown and active, its received keys logged.
    void startStandIn() {
        keyLog_ = session().folder() / "keys.txt";
        standIn_ = session().start({ORLAVO_STAND_IN, keyLog_.string()});
        ASSERT_NE(standIn_, 0);
        ASSERT_TRUE(DesktopSession::waitUntil([&] {
            const auto windows = session().windowsOf(standIn_, "^Stand-in application$");
            if (windows.empty()) {
                return false;
            }
            standInWindow_ = windows.front();
            const auto shown = session().info(standInWindow_);
            return shown && shown->viewable;
        })) << "no stand-in window";
        session().activate(standInWindow_);
    }

    std::vector<std::string> keysReceived() const {
        std::ifstream in(keyLog_);
        std::vector<std::string> keys;
        for (std::string line; std::getline(in, line);) {
            keys.push_back(line);
        }
        return keys;
    }

    // Types one character and waits for the stand-in to log it.
    bool standInReceives(const std::string& key) {
        session().key(key);
        return DesktopSession::waitUntil([&] {
            const auto keys = keysReceived();
            return !keys.empty() && keys.back() == key;
        });
    }

    // The panel's tray icon: embedded by tint2 (its parent is a window of tint2's X client, the
    // same high bits of the id) inside the top panel.
    std::optional<WindowInfo> trayIcon() {
        const std::vector<WindowId> tint2 = session().windowsNamed("^tint2$");
        std::optional<WindowInfo> icon;
        DesktopSession::waitUntil([&] {
            for (const WindowId window : session().windowsOf(panel_)) {
                const auto shown = session().info(window);
                const auto parent = session().parentOf(window);
                if (shown && shown->viewable && shown->width <= kTopPanel && shown->y >= 0 &&
                    shown->y + shown->height <= kTopPanel && parent && !tint2.empty() &&
                    (*parent >> 21) == (tint2.front() >> 21)) {
                    icon = shown;
                    return true;
                }
            }
            return false;
        });
        return icon;
    }

    // Opens a menu with a right-click and picks its entry, counted from 0, of the four.
    ::testing::AssertionResult pickFromMenu(int x, int y, int entry, const std::string& screenshot = {}) {
        std::vector<WindowId> before;
        for (const WindowId window : session().windowsOf(panel_)) {
            const auto shown = session().info(window);
            if (shown && shown->viewable) {
                before.push_back(window);
            }
        }
        session().clickAt(x, y, 3);
        std::optional<WindowId> menu;
        DesktopSession::waitUntil([&] {
            for (const WindowId window : session().windowsOf(panel_)) {
                const auto shown = session().info(window);
                if (std::find(before.begin(), before.end(), window) == before.end() && shown &&
                    shown->viewable && shown->height > 40) {
                    menu = window;
                    return true;
                }
            }
            return false;
        });
        const auto shown = menu ? session().info(*menu) : std::nullopt;
        if (!shown) {
            return ::testing::AssertionFailure() << "no menu after a right-click at " << x << ", " << y;
        }
        if (!screenshot.empty()) {
            std::this_thread::sleep_for(300ms);
            session().screenshot(screenshot, {*menu});
        }
        session().clickAt(shown->x + shown->width / 2, shown->y + (2 * entry + 1) * shown->height / 8);
        return ::testing::AssertionSuccess();
    }

    // The panel's surface comes to be painted over its whole frame: on the white root, a frame whose
    // content is clipped to another form or never drew shows white inside. A few points may fall on
    // light text, so up to two of the nine are allowed.
    ::testing::AssertionResult surfacePainted() {
        WindowInfo frame;
        std::size_t white = 0;
        const bool painted = DesktopSession::waitUntil([&] {
            frame = panelInfo();
            const int insetX = std::min(24, frame.width / 4);
            const int insetY = std::min(24, frame.height / 4);
            std::vector<std::pair<int, int>> points;
            for (const int x : {insetX, frame.width / 2, frame.width - insetX}) {
                for (const int y : {insetY, frame.height / 2, frame.height - insetY}) {
                    points.emplace_back(frame.x + x, frame.y + y);
                }
            }
            const std::vector<std::string> colours = session().pixels(points);
            white = static_cast<std::size_t>(std::count(colours.begin(), colours.end(), "FFFFFF"));
            return colours.size() == points.size() && white <= 2;
        });
        if (!painted) {
            return ::testing::AssertionFailure() << white << " of 9 points inside the " << frame.width
                                                 << " x " << frame.height << " panel show the desktop";
        }
        return ::testing::AssertionSuccess();
    }

    void shoot(const std::string& name) {
        // Fades settle first.
        std::this_thread::sleep_for(400ms);
        session().screenshot(name);
    }

    std::unique_ptr<DesktopSession> session_;
    pid_t panel_ = 0;
    std::optional<WindowId> window_;
    Size expandedSize_;
    pid_t standIn_ = 0;
    WindowId standInWindow_ = 0;
    std::filesystem::path keyLog_;
};

TEST_F(PanelDesktop, CollapsedIslandHangsFromTheTopCentreAboveTheTopPanel) {
    ASSERT_NO_FATAL_FAILURE(startPanel({}));
    ASSERT_TRUE(window_);
    const int width = static_cast<int>(PanelGeometry::compactIslandWidth(std::nullopt, 132, 320));
    const int height = static_cast<int>(expectedTopBand());
    ASSERT_TRUE(waitForPanel([&](const WindowInfo& shown) { return shown.width == width; }));
    const WindowInfo shown = panelInfo();
    EXPECT_EQ(shown.x, (kScreenWidth - width) / 2);
    EXPECT_EQ(shown.y, 0);
    EXPECT_EQ(shown.width, width);
    EXPECT_EQ(shown.height, height);
    // Only a window the window manager leaves alone stays above a top panel that asks to be on top.
    EXPECT_TRUE(shown.overrideRedirect);
    EXPECT_TRUE(surfacePainted());
    shoot("island-collapsed");
    // tint2's grey does not show through the island's middle.
    EXPECT_NE(session().pixels({{kScreenWidth / 2, height / 2}}), std::vector<std::string>{"2B2B2B"});
}

TEST_F(PanelDesktop, PillFloatsBelowTheTopPanelWithTheIslandOff) {
    ASSERT_NO_FATAL_FAILURE(startPanel({{"island", false}}));
    ASSERT_TRUE(
        waitForPanel([](const WindowInfo& shown) { return shown.width == 268 && shown.height == 40; }));
    const WindowInfo shown = panelInfo();
    EXPECT_EQ(shown.x, (kScreenWidth - 268) / 2);
    EXPECT_EQ(shown.y, kTopPanel + 8);
    EXPECT_FALSE(shown.overrideRedirect);
    const std::string state = session().property(*window_, "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << state;
    EXPECT_TRUE(surfacePainted());
    shoot("pill-collapsed");
}

// Both forms open at the model's expanded size for the demo state, hanging from the top edge or
// floating below the panel, and take the keyboard focus.
TEST_F(PanelDesktop, ExpandedOptionOpensAtTheExpandedSizeWithFocus) {
    struct Case {
        Settings settings;
        int y;
        std::string screenshot;
    };
    const std::vector<Case> cases = {{{}, 0, "island-expanded"},
                                     {{{"island", false}}, kTopPanel + 8, "pill-expanded"}};
    for (const Case& form : cases) {
        SCOPED_TRACE(form.screenshot);
        Settings withOnboarding = form.settings;
        withOnboarding.emplace("onboarded", true);
        expandedSize_ = expectedExpandedSize(withOnboarding);
        ASSERT_NO_FATAL_FAILURE(startPanel(form.settings, {"--expanded"}));
        ASSERT_TRUE(waitForPanel([&](const WindowInfo& shown) { return expanded(shown); }))
            << "panel is " << panelInfo().width << " x " << panelInfo().height << ", not "
            << expandedSize_.width << " x " << expandedSize_.height;
        const WindowInfo shown = panelInfo();
        EXPECT_EQ(shown.x, (kScreenWidth - shown.width) / 2);
        EXPECT_EQ(shown.y, form.y);
        EXPECT_TRUE(surfacePainted());
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return session().focusedWindow() == window_; }));
        shoot(form.screenshot);
        session().stop(panel_);
    }
}

// The demo's expanded workspace, onboarded, with its tiles: the limit alert, the usage tile, the
// limits strip and the agents tile.
TEST_F(PanelDesktop, ExpandedDemoShowsItsTiles) {
    expandedSize_ = expectedExpandedSize({{"onboarded", true}});
    ASSERT_NO_FATAL_FAILURE(startPanel({}, {"--expanded"}));
    ASSERT_TRUE(waitForPanel([&](const WindowInfo& shown) { return expanded(shown); }));
    EXPECT_TRUE(surfacePainted());
    shoot("demo-expanded-tiles");
    session().stop(panel_);
}

TEST_F(PanelDesktop, HoverOpensWithoutFocusAndLeavingCollapsesAfterADelay) {
    expandedSize_ = expectedExpandedSize({{"onboarded", true}, {"hover", true}});
    ASSERT_NO_FATAL_FAILURE(startStandIn());
    ASSERT_NO_FATAL_FAILURE(startPanel({{"hover", true}}));
    ASSERT_TRUE(waitForPanel(collapsedIsland));
    EXPECT_TRUE(standInReceives("a")) << "collapsed panel took the keys";

    session().movePointer(kScreenWidth / 2, 10);
    ASSERT_TRUE(waitForPanel([&](const WindowInfo& shown) { return expanded(shown); }));
    EXPECT_TRUE(standInReceives("b")) << "hover-opened panel took the keys";
    EXPECT_TRUE(surfacePainted());
    shoot("island-hover-open");

    // A click inside a hover-opened panel still closes it when the pointer leaves.
    session().clickAt(kScreenWidth / 2, static_cast<int>(expandedSize_.height) - 30);
    const auto left = Clock::now();
    session().movePointer(kAwayX, kAwayY);
    const WindowInfo justAfter = panelInfo();
    if (Clock::now() - left < 400ms) {
        EXPECT_TRUE(expanded(justAfter)) << "collapsed before the delay";
    }
    ASSERT_TRUE(waitForPanel(collapsedIsland)) << "did not collapse after the pointer left";
    EXPECT_GE(Clock::now() - left, 450ms);
    EXPECT_TRUE(standInReceives("c"));
}

TEST_F(PanelDesktop, WithHoverOffAClickOpensAndStaysAndEscapeGivesTheKeysBack) {
    expandedSize_ = expectedExpandedSize({{"onboarded", true}, {"hover", false}});
    ASSERT_NO_FATAL_FAILURE(startStandIn());
    ASSERT_NO_FATAL_FAILURE(startPanel({{"hover", false}}));
    ASSERT_TRUE(waitForPanel(collapsedIsland));

    session().movePointer(kScreenWidth / 2, 10);
    EXPECT_TRUE(panelKeeps(800ms, collapsedIsland)) << "hovering opened the panel with hover off";
    EXPECT_TRUE(standInReceives("a"));

    session().click(1);
    ASSERT_TRUE(waitForPanel([&](const WindowInfo& shown) { return expanded(shown); }));
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return session().focusedWindow() == window_; }))
        << "a click did not give the panel the focus";
    session().movePointer(kAwayX, kAwayY);
    EXPECT_TRUE(panelKeeps(1s, [&](const WindowInfo& shown) { return expanded(shown); }))
        << "a clicked-open panel closed when the pointer left";
    EXPECT_TRUE(surfacePainted());
    shoot("island-click-open");

    session().key("Escape");
    ASSERT_TRUE(waitForPanel(collapsedIsland)) << "Escape did not collapse the panel";
    EXPECT_TRUE(standInReceives("d")) << "the keys did not go back to the other application";
    const auto keys = keysReceived();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Esc"), 0) << "Escape reached the other application";
    EXPECT_TRUE(surfacePainted());
    shoot("island-after-escape");
}

TEST_F(PanelDesktop, FullScreenApplicationHidesThePanelUnlessTheSettingIsOn) {
    struct Case {
        bool setting;
        bool shownOverFullScreen;
    };
    for (const Case& rule : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(rule.setting ? "fullscreen on" : "fullscreen off");
        ASSERT_NO_FATAL_FAILURE(startStandIn());
        ASSERT_NO_FATAL_FAILURE(startPanel({{"fullscreen", rule.setting}}));
        ASSERT_TRUE(waitForPanel(collapsedIsland));

        ::kill(standIn_, SIGUSR1);
        ASSERT_TRUE(DesktopSession::waitUntil([&] {
            return session().property(standInWindow_, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
                   std::string::npos;
        })) << "the stand-in did not go full screen";
        if (rule.shownOverFullScreen) {
            EXPECT_TRUE(panelKeeps(1s, [](const WindowInfo& shown) { return shown.viewable; }))
                << "hidden over a full-screen window with the setting on";
            shoot("fullscreen-setting-on");
        } else {
            EXPECT_TRUE(waitForPanel([](const WindowInfo& shown) { return !shown.viewable; }))
                << "still shown over a full-screen window";
            shoot("fullscreen-setting-off");
        }

        ::kill(standIn_, SIGUSR2);
        EXPECT_TRUE(waitForPanel(collapsedIsland)) << "not back after full screen ended";
        session().stop(panel_);
        session().stop(standIn_);
    }
}

TEST_F(PanelDesktop, TrayMenuHidesAndRevealsThePanel) {
    expandedSize_ = expectedExpandedSize({{"onboarded", true}});
    ASSERT_NO_FATAL_FAILURE(startPanel({}));
    ASSERT_TRUE(waitForPanel(collapsedIsland));
    const std::optional<WindowInfo> icon = trayIcon();
    ASSERT_TRUE(icon) << "no tray icon in the top panel";
    const int iconX = icon->x + icon->width / 2;
    const int iconY = icon->y + icon->height / 2;
    shoot("tray-icon");

    ASSERT_TRUE(pickFromMenu(iconX, iconY, 2, "tray-menu")); // "Hide Panel"
    EXPECT_TRUE(waitForPanel([](const WindowInfo& shown) { return !shown.viewable; })) << "not hidden";
    shoot("hidden-from-tray");

    ASSERT_TRUE(pickFromMenu(iconX, iconY, 0)); // "Open Workspace"
    EXPECT_TRUE(waitForPanel([&](const WindowInfo& shown) { return expanded(shown); })) << "not opened";
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return session().focusedWindow() == window_; }));
    EXPECT_TRUE(surfacePainted());
    shoot("opened-from-tray");

    ASSERT_TRUE(pickFromMenu(iconX, iconY, 1)); // "Settings…"
    EXPECT_TRUE(DesktopSession::waitUntil([&] {
        const auto windows = session().windowsOf(panel_, "^Orlavo Settings$");
        const auto shown = windows.empty() ? std::nullopt : session().info(windows.front());
        return shown && shown->viewable;
    })) << "no settings window";

    ASSERT_TRUE(pickFromMenu(iconX, iconY, 3)); // "Quit Orlavo"
    EXPECT_EQ(session().waitForExit(panel_, kPatience), 0);
}

TEST_F(PanelDesktop, ContextMenuOffersTheTrayMenusEntries) {
    expandedSize_ = expectedExpandedSize({{"onboarded", true}});
    ASSERT_NO_FATAL_FAILURE(startPanel({}));
    ASSERT_TRUE(waitForPanel(collapsedIsland));
    const int islandX = kScreenWidth / 2;
    const int islandY = static_cast<int>(expectedTopBand()) / 2;

    ASSERT_TRUE(pickFromMenu(islandX, islandY, 1, "context-menu")); // "Settings…"
    std::optional<WindowId> settings;
    ASSERT_TRUE(DesktopSession::waitUntil([&] {
        const auto windows = session().windowsOf(panel_, "^Orlavo Settings$");
        const auto shown = windows.empty() ? std::nullopt : session().info(windows.front());
        if (shown && shown->viewable) {
            settings = windows.front();
        }
        return settings.has_value();
    })) << "no settings window";
    const WindowInfo settingsShown = session().info(*settings).value_or(WindowInfo{});
    EXPECT_EQ(settingsShown.width, 560);
    EXPECT_EQ(settingsShown.height, 500);
    EXPECT_TRUE(collapsedIsland(panelInfo())) << "a right-click opened the panel";
    shoot("settings-window");

    ASSERT_TRUE(pickFromMenu(islandX, islandY, 0)); // "Open Workspace"
    EXPECT_TRUE(waitForPanel([&](const WindowInfo& shown) { return expanded(shown); })) << "not opened";
    EXPECT_TRUE(surfacePainted());

    ASSERT_TRUE(pickFromMenu(islandX, islandY, 2)); // "Hide Panel"
    EXPECT_TRUE(waitForPanel([](const WindowInfo& shown) { return !shown.viewable; })) << "not hidden";

    const std::optional<WindowInfo> icon = trayIcon();
    ASSERT_TRUE(icon);
    ASSERT_TRUE(pickFromMenu(icon->x + icon->width / 2, icon->y + icon->height / 2, 0)); // "Open Workspace"
    ASSERT_TRUE(waitForPanel([&](const WindowInfo& shown) { return expanded(shown); }));
    EXPECT_TRUE(surfacePainted()) << "the panel shown again after Hide Panel";

    ASSERT_TRUE(pickFromMenu(islandX, islandY, 3)); // "Quit Orlavo"
    EXPECT_EQ(session().waitForExit(panel_, kPatience), 0);
}

} // namespace
} // namespace orlavo::test
