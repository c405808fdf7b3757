// The settings window of the real program on a real X desktop (Xvfb, openbox and a tint2 top
// panel): opened on each tab from the command line, over an expanded panel, and by the menu's keys.
// Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <QFileInfo>

#include "platform/SettingsDefaults.h"
#include "support/DesktopSession.h"
#include "support/DesktopTest.h"

namespace orlavo::test {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 560;
constexpr int kHeight = 500;
constexpr int kScreenWidth = 1920;
// tint2's panel height in the session: the band the island hangs in.
constexpr int kTopPanel = 32;
// Taller than this only while expanded.
constexpr int kCollapsedHeight = 48;

// The header's gear: the second of its buttons from the right, 26 wide with 10 between them and
// 20 from the right edge, in the header row padded 16 below the band.
std::pair<int, int> gearOf(const WindowInfo& panel) {
    return {panel.x + panel.width - 20 - 13 - (26 + 10), panel.y + kTopPanel + 16 + 18};
}

class SettingsDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ORLAVO_REQUIRE_DESKTOP();
        DesktopSession::Options options;
        options.screenshots = ORLAVO_SCREENSHOTS;
        session_ = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(session_->ready()) << session_->error();
        session_->movePointer(1500, 950);
        // Past the first-run card, as the panel's own settings store writes it.
        const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
        const std::filesystem::path file = session_->configHome() / "Orlavo" / name.toStdString();
        SettingsDefaults stored(QString::fromStdString(file.string()));
        stored.setBoolean("onboarded", true);
        // Only a click opens the panel, never the pointer passing over it.
        stored.setBoolean("hover", false);
    }

    void TearDown() override {
        if (session_ && program_ != 0 && HasFailure()) {
            std::ifstream log(session_->logOf(program_));
            std::cerr << "output:\n" << std::string(std::istreambuf_iterator<char>(log), {}) << "\n";
        }
    }

    // Starts the demo program with the settings window open on `tab` and waits for the window.
    void openSettings(const std::string& tab) {
        program_ = session_->start({ORLAVO_EXECUTABLE, "--demo", "--settings=" + tab});
        ASSERT_NE(program_, 0);
        ASSERT_TRUE(DesktopSession::waitUntil([&] {
            const auto windows = session_->windowsOf(program_, "^Orlavo Settings$");
            const auto shown = windows.empty() ? std::nullopt : session_->info(windows.front());
            if (shown && shown->viewable) {
                window_ = windows.front();
                shown_ = *shown;
                return true;
            }
            return false;
        })) << "no window titled \"Orlavo Settings\"";
    }

    // Starts the demo program with these options and waits for its panel.
    void startPanel(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {ORLAVO_EXECUTABLE, "--demo"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        program_ = session_->start(arguments);
        ASSERT_NE(program_, 0);
        ASSERT_TRUE(DesktopSession::waitUntil([&] { return panelWindow().has_value(); }))
            << "no panel window";
        panel_ = *panelWindow();
    }

    // The panel: the program's window titled "Orlavo" that is not its tray icon.
    std::optional<WindowId> panelWindow() const {
        for (const WindowId window : session_->windowsOf(program_, "^Orlavo$")) {
            const auto shown = session_->info(window);
            if (shown && shown->viewable && shown->width > 100) {
                return window;
            }
        }
        return std::nullopt;
    }

    WindowInfo panelInfo() const { return session_->info(panel_).value_or(WindowInfo{}); }
    bool panelExpanded() const { return panelInfo().viewable && panelInfo().height > kCollapsedHeight; }
    bool panelCollapsed() const { return panelInfo().viewable && panelInfo().height <= kCollapsedHeight; }

    // The settings window once it is on screen.
    std::optional<WindowId> settingsWindow() const {
        const auto windows = session_->windowsOf(program_, "^Orlavo Settings$");
        const auto shown = windows.empty() ? std::nullopt : session_->info(windows.front());
        return shown && shown->viewable ? std::optional(windows.front()) : std::nullopt;
    }

    // The settings window has the keyboard and the desktop reports it active.
    bool settingsActive() const {
        const std::optional<WindowId> settings = settingsWindow();
        return settings && session_->focusedWindow() == settings && session_->activeWindow() == settings;
    }

    // Holds all through the time given: nothing takes it back a moment later.
    static bool holdsFor(const std::function<bool()>& condition, std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            if (!condition()) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return condition();
    }

    // The panel collapsed and the settings window active, on top of it and out of its way.
    void expectSettingsOverCollapsedPanel(const std::string& shot) {
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return panelCollapsed() && settingsActive(); }))
            << "panel height " << panelInfo().height << ", settings window "
            << (settingsWindow() ? "shown" : "missing") << ", focus on "
            << session_->focusedWindow().value_or(0);
        EXPECT_TRUE(holdsFor([&] { return panelCollapsed() && settingsActive(); }, 1s))
            << "the panel or the window from before took it back";
        shoot(shot);
    }

    // Opens the panel with a click on the island and waits until it has the keyboard.
    bool openByClick() {
        session_->clickAt(kScreenWidth / 2, 10);
        return DesktopSession::waitUntil(
            [&] { return panelExpanded() && session_->focusedWindow() == panel_; });
    }

    void shoot(const std::string& name) {
        // The window manager's frame and the first paint settle first.
        std::this_thread::sleep_for(600ms);
        session_->screenshot(name);
    }

    std::unique_ptr<DesktopSession> session_;
    pid_t program_ = 0;
    WindowId panel_ = 0;
    WindowId window_ = 0;
    WindowInfo shown_;
};

TEST_F(SettingsDesktop, OpensOnTheTabNamedOnTheCommandLine) {
    for (const std::string tab : {"general", "focus", "monitors", "privacy", "about"}) {
        SCOPED_TRACE(tab);
        ASSERT_NO_FATAL_FAILURE(openSettings(tab));
        EXPECT_EQ(shown_.width, kWidth);
        EXPECT_EQ(shown_.height, kHeight);
        session_->activate(window_);
        shoot("settings-" + tab);
        if (tab == "monitors") {
            // The budget is the tab's last row: scroll the form to its end with the wheel.
            session_->movePointer(shown_.x + kWidth / 2, shown_.y + kHeight / 2);
            session_->click(5, 40);
            shoot("settings-monitors-budget");
        }
        EXPECT_TRUE(session_->running(program_)) << "the program ended with its settings window open";
        session_->stop(program_);
        program_ = 0;
    }
}

TEST_F(SettingsDesktop, ExpandedAndSettingsAtStartEndWithThePanelCollapsed) {
    ASSERT_NO_FATAL_FAILURE(startPanel({"--expanded", "--settings"}));
    expectSettingsOverCollapsedPanel("settings-over-expanded-at-start");
}

TEST_F(SettingsDesktop, TheGearCollapsesThePanelUnderTheSettingsWindow) {
    ASSERT_NO_FATAL_FAILURE(startPanel({}));
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return panelCollapsed(); }));
    ASSERT_TRUE(openByClick()) << "a click did not open the panel";
    const auto [x, y] = gearOf(panelInfo());
    session_->clickAt(x, y);
    expectSettingsOverCollapsedPanel("settings-from-the-gear");
    // Opening it again while it is open changes nothing.
    ASSERT_TRUE(openByClick());
    session_->clickAt(x, y);
    expectSettingsOverCollapsedPanel("settings-from-the-gear-again");
}

// The menu shows Ctrl+, and Ctrl+Q: they work in the panel and in the settings window.
TEST_F(SettingsDesktop, TheMenusKeysWorkInThePanelAndTheSettingsWindow) {
    ASSERT_NO_FATAL_FAILURE(startPanel({"--expanded"}));
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return panelExpanded() && session_->focusedWindow() == panel_; }));
    session_->key("ctrl+comma");
    expectSettingsOverCollapsedPanel("settings-from-ctrl-comma");
    session_->key("ctrl+q");
    EXPECT_EQ(session_->waitForExit(program_, 10s), 0) << "Ctrl+Q in the settings window";
    program_ = 0;

    ASSERT_NO_FATAL_FAILURE(startPanel({"--expanded"}));
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return panelExpanded() && session_->focusedWindow() == panel_; }));
    session_->key("ctrl+q");
    EXPECT_EQ(session_->waitForExit(program_, 10s), 0) << "Ctrl+Q in the panel";
    program_ = 0;
}

} // namespace
} // namespace orlavo::test
