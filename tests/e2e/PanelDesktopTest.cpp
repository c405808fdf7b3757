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
#include <QPoint>

#include "core/PanelGeometry.h"
#include "model/AppModel.h"
#include "platform/MemoryDefaults.h"
#include "platform/SettingsDefaults.h"
#include "platform/UserCalendar.h"
#include "support/DesktopSession.h"
#include "support/DesktopTest.h"
#include "support/LaidOutPanel.h"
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

// The expanded size of the demo panel with these settings, as the panel counts it.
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
    return laidOutPanelSize(model);
}

class PanelDesktop : public ::testing::Test {
  protected:
    virtual DesktopSession::Options sessionOptions() const {
        DesktopSession::Options options;
        options.width = kScreenWidth;
        options.height = kScreenHeight;
        options.screenshots = ORLAVO_SCREENSHOTS;
        return options;
    }

    void SetUp() override {
        ORLAVO_REQUIRE_DESKTOP();
        ASSERT_NO_FATAL_FAILURE(startDesktop(sessionOptions()));
        if (IsSkipped()) {
            return;
        }
        session_->movePointer(kAwayX, kAwayY);
    }

    // A desktop of this size in place of the one the test had.
    void startDesktop(int width, int height) {
        DesktopSession::Options options = sessionOptions();
        options.width = width;
        options.height = height;
        startDesktop(options);
    }

    void startDesktop(const DesktopSession::Options& options) {
        session_.reset();
        if (const auto missing = DesktopSession::missingTools(options); !missing.empty()) {
            if (std::getenv("CI") != nullptr) {
                FAIL() << "the desktop test needs " << missing.front();
            }
            GTEST_SKIP() << "skipped, not installed: " << missing.front();
        }
        session_ = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(session_->ready()) << session_->error();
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

    // The settings window once it has come up with the keyboard; nothing when it doesn't.
    std::optional<WindowId> focusedSettings() {
        std::optional<WindowId> settings;
        DesktopSession::waitUntil([&] {
            const auto windows = session().windowsOf(panel_, "^Orlavo Settings$");
            if (!windows.empty() && session().focusedWindow() == windows.front()) {
                settings = windows.front();
            }
            return settings.has_value();
        });
        return settings;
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

    // Opens a menu with a right-click: the process's new window taller than a tray icon.
    std::optional<WindowId> openMenu(int x, int y) {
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
        return menu;
    }

    // Opens a menu with a right-click and picks its entry, counted from 0, of the four.
    ::testing::AssertionResult pickFromMenu(int x, int y, int entry, const std::string& screenshot = {}) {
        const std::optional<WindowId> menu = openMenu(x, y);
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

    // The rows above the frame's bottom edge are the surface alone for 18 points, and the footer's
    // text lies in the 14 rows above them.
    ::testing::AssertionResult footerPadding(const WindowInfo& frame) {
        const int bottom = frame.y + frame.height;
        std::vector<std::pair<int, int>> points;
        for (int y = bottom - 17; y < bottom - 1; ++y) {
            for (const int x : {40, 80, 120, 230, 400}) {
                points.emplace_back(frame.x + x, y);
            }
        }
        const std::size_t padding = points.size();
        for (int y = bottom - 32; y < bottom - 18; ++y) {
            for (int x = 20; x < 130; x += 2) {
                points.emplace_back(frame.x + x, y);
            }
        }
        const std::vector<std::string> colours = session().pixels(points);
        if (colours.size() != points.size()) {
            return ::testing::AssertionFailure() << "no screenshot";
        }
        for (std::size_t i = 0; i < padding; ++i) {
            if (colours[i] != "000000") {
                return ::testing::AssertionFailure()
                       << "the padding holds " << colours[i] << " at " << points[i].first - frame.x << ", "
                       << bottom - points[i].second << " above the bottom";
            }
        }
        if (std::all_of(colours.begin() + static_cast<std::ptrdiff_t>(padding), colours.end(),
                        [](const std::string& colour) { return colour == "000000"; })) {
            return ::testing::AssertionFailure() << "no footer text 18 to 32 points above the bottom";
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
    // As wide as its row: the demo's agent count and limit take it past 268.
    ASSERT_TRUE(
        waitForPanel([](const WindowInfo& shown) { return shown.width > 268 && shown.height == 40; }));
    const WindowInfo shown = panelInfo();
    EXPECT_NEAR(shown.x, (kScreenWidth - shown.width) / 2, 1);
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
    // The panel is as tall as its column: 18 points below the footer.
    EXPECT_TRUE(footerPadding(panelInfo()));
    shoot("expanded-bottom-padding");
    session().stop(panel_);
}

// On a 1366 x 768 screen the demo's expanded panel with the focus card and the meeting tile is taller
// than the screen: the frame is cut to the screen and the column scrolls under the fixed header, to
// the footer with its 18 points below, by keys and by the wheel. A hover-opened panel stays open while
// the wheel scrolls it, and every opening starts at the top.
TEST_F(PanelDesktop, LowScreenScrollsTheColumnToTheFooter) {
    constexpr int kWidth = 1366;
    constexpr int kHeight = 768;
    ASSERT_NO_FATAL_FAILURE(startDesktop(kWidth, kHeight));
    session().movePointer(1250, 700);
    ASSERT_NO_FATAL_FAILURE(startPanel({{"focusCard", true}, {"meetings", true}}, {"--expanded"}));
    const auto full = [](const WindowInfo& shown) {
        return shown.viewable && shown.width == 460 && shown.height == kHeight;
    };
    ASSERT_TRUE(waitForPanel(full)) << panelInfo().width << " x " << panelInfo().height;
    const WindowInfo frame = panelInfo();
    EXPECT_EQ(frame.y, 0);
    EXPECT_EQ(frame.x, (kWidth - 460) / 2);

    // What shows down three lines through the column below the band and the header, and through the
    // header itself.
    const int headerBottom = frame.y + kTopPanel + 8 + 60;
    const auto sample = [&](int from, int to) {
        std::vector<std::pair<int, int>> points;
        for (int y = from; y < to; y += 6) {
            for (const int x : {60, 230, 400}) {
                points.emplace_back(frame.x + x, y);
            }
        }
        return session().pixels(points);
    };
    const auto column = [&] { return sample(headerBottom + 12, kHeight - 4); };
    const auto header = [&] { return sample(kTopPanel + 8, headerBottom); };
    // The same twice in a row: fades and scrolling have settled.
    const auto settled = [&] {
        std::vector<std::string> last;
        std::vector<std::string> now;
        DesktopSession::waitUntil([&] {
            now = column();
            const bool same = !now.empty() && now == last;
            last = now;
            return same;
        });
        return now;
    };
    const std::vector<std::string> top = settled();
    const std::vector<std::string> still = header();

    session().key("End");
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return column() != top; })) << "End did not scroll";
    settled();
    EXPECT_EQ(header(), still) << "the header moved";
    EXPECT_TRUE(footerPadding(frame));
    shoot("low-screen-scrolled-to-footer");
    session().key("Home");
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return column() == top; })) << "Home did not go back";

    // The wheel, over the column.
    session().movePointer(frame.x + 230, 500);
    session().click(5);
    session().click(5);
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return column() != top; })) << "the wheel did not scroll";

    // Collapsed and opened again by hovering: at the top, and the wheel doesn't close it.
    session().key("Escape");
    ASSERT_TRUE(waitForPanel([](const WindowInfo& shown) { return shown.viewable && shown.height < 100; }));
    session().movePointer(kWidth / 2, 10);
    ASSERT_TRUE(waitForPanel(full)) << "hovering did not open the panel";
    EXPECT_EQ(settled(), top) << "opened where the last visit left the column";
    session().movePointer(frame.x + 230, 500);
    for (int i = 0; i < 8; ++i) {
        session().click(5);
        std::this_thread::sleep_for(120ms);
        EXPECT_TRUE(full(panelInfo())) << "collapsed while scrolling, at step " << i;
    }
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(full(panelInfo())) << "collapsed after scrolling";
    EXPECT_NE(settled(), top);
    // A real leave still closes it.
    session().movePointer(1250, 700);
    EXPECT_TRUE(waitForPanel([](const WindowInfo& shown) { return shown.viewable && shown.height < 100; }));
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

// Shown over a full-screen window with the setting on, the island and the pill alike stay above it.
TEST_F(PanelDesktop, FullScreenApplicationHidesThePanelUnlessTheSettingIsOn) {
    struct Case {
        bool setting;
        bool island;
        std::string screenshot;
    };
    const std::vector<Case> cases = {{false, true, "fullscreen-setting-off"},
                                     {true, true, "fullscreen-setting-on"},
                                     {true, false, "fullscreen-setting-on-pill"}};
    // The pill is another native window while it shows over a full-screen one.
    const auto collapsedForm = [&](bool island) {
        return [this, island](const WindowInfo&) {
            window_ = panelWindow();
            const WindowInfo shown = panelInfo();
            return island ? collapsedIsland(shown) : shown.viewable && shown.height == 40;
        };
    };
    for (const Case& rule : cases) {
        SCOPED_TRACE(rule.screenshot);
        ASSERT_NO_FATAL_FAILURE(startStandIn());
        ASSERT_NO_FATAL_FAILURE(startPanel({{"fullscreen", rule.setting}, {"island", rule.island}}));
        ASSERT_TRUE(waitForPanel(collapsedForm(rule.island)));

        ::kill(standIn_, SIGUSR1);
        ASSERT_TRUE(DesktopSession::waitUntil([&] {
            return session().property(standInWindow_, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
                   std::string::npos;
        })) << "the stand-in did not go full screen";
        if (rule.setting) {
            ASSERT_TRUE(waitForPanel(collapsedForm(rule.island)));
            // The stand-in's light grey would show where the panel is stacked under it.
            const WindowInfo shown = panelInfo();
            const std::pair<int, int> middle{shown.x + shown.width / 2, shown.y + shown.height / 2};
            EXPECT_TRUE(DesktopSession::waitUntil([&] {
                return session().pixels({middle}) != std::vector<std::string>{"E8ECF2"};
            })) << "stacked under the full-screen window";
            // Watched for a second: a full-screen window raised later must not cover it.
            EXPECT_TRUE(panelKeeps(1s, [&](const WindowInfo&) {
                return panelWindow() && panelInfo().viewable &&
                       session().pixels({middle}) != std::vector<std::string>{"E8ECF2"};
            })) << "hidden or covered over a full-screen window";
            shoot(rule.screenshot);
        } else {
            EXPECT_TRUE(waitForPanel([](const WindowInfo& shown) { return !shown.viewable; }))
                << "still shown over a full-screen window";
            shoot(rule.screenshot);
        }

        ::kill(standIn_, SIGUSR2);
        EXPECT_TRUE(waitForPanel(collapsedForm(rule.island))) << "not back after full screen ended";
        if (!rule.island) {
            EXPECT_FALSE(panelInfo().overrideRedirect) << "managed again";
        }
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

// Hovering doesn't open the panel here, so only the right-click could have.
TEST_F(PanelDesktop, ContextMenuOffersTheTrayMenusEntries) {
    expandedSize_ = expectedExpandedSize({{"onboarded", true}, {"hover", false}});
    ASSERT_NO_FATAL_FAILURE(startPanel({{"hover", false}}));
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

// The header's buttons, right to left: collapse, then the gear. The header row lies below the
// band, padded 16 above; its buttons are 26 high and 20 from the right edge.
QPoint headerButton(const WindowInfo& panel, int fromRight) {
    const int middle = static_cast<int>(expectedTopBand()) + 16 + 18;
    return {panel.x + panel.width - 20 - 13 - fromRight * (26 + 10), panel.y + middle};
}

// Opened by a click, then the user works in another window (another application, or the settings
// window the gear opened), then presses the panel's collapse button: the keys go to that window.
TEST_F(PanelDesktop, TheCollapseButtonGivesTheKeysToTheWindowUsedLast) {
    expandedSize_ = expectedExpandedSize({{"onboarded", true}, {"hover", false}});
    ASSERT_NO_FATAL_FAILURE(startStandIn());
    ASSERT_NO_FATAL_FAILURE(startPanel({{"hover", false}}));
    ASSERT_TRUE(waitForPanel(collapsedIsland));
    const auto openByClick = [&] {
        session().clickAt(kScreenWidth / 2, 10);
        return waitForPanel([&](const WindowInfo& shown) { return expanded(shown); }) &&
               DesktopSession::waitUntil([&] { return session().focusedWindow() == window_; });
    };

    ASSERT_TRUE(openByClick());
    const std::optional<WindowInfo> standIn = session().info(standInWindow_);
    ASSERT_TRUE(standIn);
    session().clickAt(standIn->x + standIn->width / 2, standIn->y + standIn->height / 2);
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return session().focusedWindow() == standInWindow_; }));
    EXPECT_TRUE(standInReceives("a"));
    const QPoint collapse = headerButton(panelInfo(), 0);
    session().clickAt(collapse.x(), collapse.y());
    ASSERT_TRUE(waitForPanel(collapsedIsland)) << "the collapse button did not collapse the panel";
    EXPECT_TRUE(standInReceives("b")) << "the keys went to the island";

    ASSERT_TRUE(openByClick());
    const QPoint gear = headerButton(panelInfo(), 1);
    session().clickAt(gear.x(), gear.y());
    const std::optional<WindowId> settings = focusedSettings();
    ASSERT_TRUE(settings) << "the gear did not bring up the settings window";
    // The gear collapsed the panel; opened again, it gives the keys back to the settings window.
    ASSERT_TRUE(waitForPanel(collapsedIsland)) << "the gear left the panel open";
    ASSERT_TRUE(openByClick());
    session().clickAt(collapse.x(), collapse.y());
    ASSERT_TRUE(waitForPanel(collapsedIsland));
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return session().focusedWindow() == settings; }))
        << "the keyboard is not with the settings window";
}

// The expanded panel by keyboard alone. Tab first reaches the gear, whose Return brings up the
// settings window; opened again, four Tabs (gear, collapse, "Set budget") reach the focus card's
// start, whose Space starts a run, saved as running; Escape collapses. The ring on the tile's button
// is saved in the midnight theme and in Daylight's light appearance, with its limits and budget.
TEST_F(PanelDesktop, KeyboardAloneOpensTheSettingsAndStartsTheFocusTimer) {
    const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
    const std::filesystem::path file = session().configHome() / "Orlavo" / name.toStdString();
    const auto stored = [&] {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto open = [](const WindowInfo& shown) { return shown.viewable && shown.height > 300; };
    const auto focused = [&] {
        return DesktopSession::waitUntil([&] { return session().focusedWindow() == window_; });
    };
    struct Look {
        std::string theme;
        std::string appearance;
        std::string screenshot;
    };
    for (const Look& look : {Look{"midnight", "system", "keyboard-ring-focus-start-midnight"},
                             Look{"daylight", "light", "keyboard-ring-focus-start-daylight-light"}}) {
        SCOPED_TRACE(look.screenshot);
        // No run left from the look before.
        std::filesystem::remove(file);
        writeSettings({{"focusCard", true}, {"hover", false}});
        {
            SettingsDefaults settings(QString::fromStdString(file.string()));
            settings.setText("panelTheme", look.theme);
            settings.setText("appearance", look.appearance);
        }
        ASSERT_NO_FATAL_FAILURE(startPanel({{"focusCard", true}, {"hover", false}}, {"--expanded"}));
        ASSERT_TRUE(waitForPanel(open)) << "not open: " << panelInfo().height;
        ASSERT_TRUE(focused()) << "the opened panel has no keyboard";

        session().key("Tab");
        shoot(look.screenshot + "-gear");
        session().key("Return");
        const std::optional<WindowId> settings = focusedSettings();
        ASSERT_TRUE(settings) << "Return on the gear did not bring up the settings window";
        ASSERT_TRUE(waitForPanel(collapsedIsland));

        session().clickAt(kScreenWidth / 2, 10);
        ASSERT_TRUE(waitForPanel(open));
        ASSERT_TRUE(focused());
        for (int step = 0; step < 4; ++step) {
            session().key("Tab");
        }
        shoot(look.screenshot);
        EXPECT_EQ(stored().find("running"), std::string::npos);
        session().key("space");
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return stored().find("running") != std::string::npos; }))
            << "Space on the focus card's start did not start a run";

        session().key("Escape");
        EXPECT_TRUE(waitForPanel(collapsedIsland)) << "Escape did not collapse the panel";
        session().stop(panel_);
    }
}

// A right-click on a hover-opened panel opens its menu; the panel stays open under it, and
// collapses after the delay once the menu closes with the pointer outside.
TEST_F(PanelDesktop, ItsMenuKeepsAHoverOpenedPanelOpen) {
    expandedSize_ = expectedExpandedSize({{"onboarded", true}, {"hover", true}});
    ASSERT_NO_FATAL_FAILURE(startPanel({{"hover", true}}));
    ASSERT_TRUE(waitForPanel(collapsedIsland));
    session().movePointer(kScreenWidth / 2, 10);
    ASSERT_TRUE(waitForPanel([&](const WindowInfo& shown) { return expanded(shown); }));

    // The header between the title and the buttons.
    const WindowInfo shown = panelInfo();
    const std::optional<WindowId> menu = openMenu(shown.x + shown.width / 2, headerButton(shown, 0).y());
    ASSERT_TRUE(menu) << "no menu";
    // More than twice the collapse delay.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(expanded(panelInfo())) << "collapsed under its menu";
    EXPECT_TRUE(session().info(*menu).value_or(WindowInfo{}).viewable);
    session().screenshot("menu-over-hover-opened-panel", {*menu});

    session().movePointer(kAwayX, kAwayY);
    const auto closed = Clock::now();
    session().key("Escape");
    ASSERT_TRUE(waitForPanel(collapsedIsland)) << "did not collapse after the menu closed outside";
    EXPECT_GE(Clock::now() - closed, 450ms);
}

// "Get started" on a hover-opened panel without any logs: the panel changes size under the pointer
// and stays open; the next time the pointer leaves, it collapses.
TEST_F(PanelDesktop, GetStartedOnAHoverOpenedPanelKeepsItOpen) {
    writeSettings({{"hover", true}});
    const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
    SettingsDefaults(
        QString::fromStdString((session().configHome() / "Orlavo" / name.toStdString()).string()))
        .setBoolean("onboarded", false);
    panel_ = session().start({ORLAVO_EXECUTABLE});
    ASSERT_NE(panel_, 0);
    ASSERT_TRUE(DesktopSession::waitUntil([&] {
        window_ = panelWindow();
        return window_ && collapsedIsland(panelInfo());
    })) << "no panel window";
    const auto open = [](const WindowInfo& shown) { return shown.viewable && shown.height > 200; };
    session().movePointer(kScreenWidth / 2, 10);
    ASSERT_TRUE(waitForPanel(open));

    // The button is the card's only accent: found by its blue, right of the principles' symbols.
    std::optional<QPoint> button;
    ASSERT_TRUE(DesktopSession::waitUntil([&] {
        const WindowInfo shown = panelInfo();
        const int x = shown.x + 98;
        std::vector<std::pair<int, int>> column;
        for (int y = shown.y + 40; y < shown.y + shown.height; y += 2) {
            column.emplace_back(x, y);
        }
        const std::vector<std::string> colours = session().pixels(column);
        std::vector<int> blue;
        for (std::size_t index = 0; index < colours.size(); ++index) {
            const unsigned long rgb = std::strtoul(colours[index].c_str(), nullptr, 16);
            const auto red = static_cast<int>(rgb >> 16);
            const auto green = static_cast<int>((rgb >> 8) & 0xFF);
            const auto bluePart = static_cast<int>(rgb & 0xFF);
            if (bluePart > 180 && red < 90 && bluePart - green > 40) {
                blue.push_back(column[index].second);
            }
        }
        if (blue.size() >= 3) {
            button = QPoint(x, (blue.front() + blue.back()) / 2);
        }
        return button.has_value();
    })) << "no Get started button";
    session().movePointer(button->x(), button->y());
    const int before = panelInfo().height;
    session().click(1);
    ASSERT_TRUE(waitForPanel([&](const WindowInfo& shown) { return shown.height != before; }))
        << "Get started did not change the panel";
    // Three times the collapse delay.
    std::this_thread::sleep_for(1400ms);
    EXPECT_TRUE(open(panelInfo())) << "collapsed after Get started";
    shoot("get-started-hover-opened");

    session().movePointer(panelInfo().x + panelInfo().width / 2, panelInfo().y + 60);
    session().movePointer(kAwayX, kAwayY);
    EXPECT_TRUE(waitForPanel(collapsedIsland)) << "the next leave did not collapse it";
}

// Two monitors side by side, tint2 on the first (the primary): Qt starts out reporting no top panel
// on either, but the island fills the top panel's band and the pill floats below it from the start.
class PanelDesktopOnTwoMonitors : public PanelDesktop {
  protected:
    DesktopSession::Options sessionOptions() const override {
        DesktopSession::Options options = PanelDesktop::sessionOptions();
        options.width = 2 * kScreenWidth;
        options.monitors = {{0, 0, kScreenWidth, kScreenHeight},
                            {kScreenWidth, 0, kScreenWidth, kScreenHeight}};
        options.topPanelMonitor = 1;
        return options;
    }
};

TEST_F(PanelDesktopOnTwoMonitors, StartsClearOfTheTopPanel) {
    ASSERT_NO_FATAL_FAILURE(startPanel({}));
    const int width = static_cast<int>(PanelGeometry::compactIslandWidth(std::nullopt, 132, 320));
    EXPECT_TRUE(waitForPanel([&](const WindowInfo& shown) {
        return shown.viewable && shown.x == (kScreenWidth - width) / 2 && shown.y == 0 &&
               shown.height == kTopPanel;
    })) << "the island is "
        << panelInfo().height << " high at " << panelInfo().x << ", not the top panel's " << kTopPanel;
    shoot("two-monitors-island");
    session().stop(panel_);

    ASSERT_NO_FATAL_FAILURE(startPanel({{"island", false}}));
    EXPECT_TRUE(waitForPanel([&](const WindowInfo& shown) {
        return shown.viewable && shown.height == 40 && shown.y == kTopPanel + 8;
    })) << "the pill is at y "
        << panelInfo().y << ", over the top panel";
    EXPECT_LT(panelInfo().x + panelInfo().width, kScreenWidth) << "on the primary monitor";
}

} // namespace
} // namespace orlavo::test
