// The compact forms and the cards of the real panel on a real X desktop, each state saved as a
// screenshot in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <QFileInfo>

#include "core/FocusClock.h"
#include "platform/SettingsDefaults.h"
#include "support/DesktopSession.h"
#include "support/DesktopTest.h"
#include "support/FakeUPower.h"
#include "support/PrivateSessionBus.h"

namespace orlavo::test {
namespace {

using namespace std::chrono_literals;

using Settings = std::map<std::string, bool>;

// A 25-minute focus run with this much left.
FocusClock runningFor(std::chrono::seconds left) {
    FocusClock running;
    running.phase = FocusClock::Phase::running;
    running.deadline = std::chrono::system_clock::now() + left;
    running.total = 1500;
    return running;
}

class CompactDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ORLAVO_REQUIRE_DESKTOP();
        DesktopSession::Options options;
        options.screenshots = ORLAVO_SCREENSHOTS;
        session_ = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(session_->ready()) << session_->error();
        session_->movePointer(1500, 950);
    }

    // Written as the panel's own store writes them; a focus clock when given.
    void writeSettings(const Settings& settings, const std::optional<FocusClock>& clock = std::nullopt) {
        const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
        const std::filesystem::path file = session_->configHome() / "Orlavo" / name.toStdString();
        SettingsDefaults stored(QString::fromStdString(file.string()));
        for (const auto& [key, value] : settings) {
            stored.setBoolean(key, value);
        }
        if (clock) {
            stored.setData("focus", clock->json());
        }
    }

    void startPanel(const Settings& settings, const std::vector<std::string>& options,
                    const std::optional<FocusClock>& clock = std::nullopt,
                    const std::vector<std::string>& environment = {}) {
        writeSettings(settings, clock);
        std::vector<std::string> arguments = {ORLAVO_EXECUTABLE, "--demo"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        panel_ = session_->start(arguments, environment);
        ASSERT_NE(panel_, 0);
        ASSERT_TRUE(DesktopSession::waitUntil([&] {
            for (const WindowId window : session_->windowsOf(panel_, "^Orlavo$")) {
                const auto shown = session_->info(window);
                if (shown && shown->viewable && shown->width > 100) {
                    shown_ = *shown;
                    return true;
                }
            }
            return false;
        })) << "no panel window";
    }

    // The panel's window as it is now.
    WindowInfo panelNow() {
        for (const WindowId window : session_->windowsOf(panel_, "^Orlavo$")) {
            const auto shown = session_->info(window);
            if (shown && shown->viewable && shown->width > 100) {
                return *shown;
            }
        }
        return {};
    }

    // Waits until the panel keeps the same frame for half a second and holds the condition.
    bool waitForSteadyPanel(const std::function<bool(const WindowInfo&)>& holds) {
        WindowInfo last;
        auto since = std::chrono::steady_clock::now();
        return DesktopSession::waitUntil(
            [&] {
                const WindowInfo now = panelNow();
                if (now.x != last.x || now.y != last.y || now.width != last.width ||
                    now.height != last.height) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                shown_ = now;
                return holds(now) && std::chrono::steady_clock::now() - since >= 500ms;
            },
            15s);
    }

    // Waits for the panel to take a size it keeps, then saves the screen.
    void shoot(const std::string& name) {
        std::this_thread::sleep_for(1200ms);
        session_->screenshot(name);
    }

    void TearDown() override {
        if (session_ && panel_ != 0 && HasFailure()) {
            std::ifstream log(session_->logOf(panel_));
            std::cerr << std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        }
    }

    std::unique_ptr<DesktopSession> session_;
    pid_t panel_ = 0;
    WindowInfo shown_;
};

TEST_F(CompactDesktop, IslandWithWaitingAgents) {
    ASSERT_NO_FATAL_FAILURE(startPanel({{"onboarded", true}}, {}));
    EXPECT_EQ(shown_.y, 0);
    shoot("compact-island");
}

// The pill is as wide as its row, at least 268, centred below the top panel.
bool centredPill(const WindowInfo& shown) {
    return shown.height == 40 && shown.y == 40 && shown.width >= 268 &&
           std::abs(shown.x - (1920 - shown.width) / 2) <= 1;
}

TEST_F(CompactDesktop, PillWithTheIslandOff) {
    ASSERT_NO_FATAL_FAILURE(startPanel({{"onboarded", true}, {"island", false}}, {}));
    // The demo's agent count and limit make the row wider than 268.
    const auto wider = [](const WindowInfo& shown) { return centredPill(shown) && shown.width > 268; };
    EXPECT_TRUE(waitForSteadyPanel(wider))
        << shown_.width << " x " << shown_.height << " at " << shown_.x << ", " << shown_.y;
    shoot("compact-pill");
}

// Every piece of the pill at once: the battery from a UPower of the test's own, the demo's agent
// count and limit, and a running focus countdown. The pill grows to hold them all, uncut.
TEST_F(CompactDesktop, PillWithBatteryLimitAgentsAndFocus) {
    ensureCoreApplication();
    PrivateSessionBus systemBus;
    ASSERT_TRUE(systemBus.running()) << "dbus-daemon could not be started";
    FakeUPower upower(systemBus);
    upower.setDevices({{kAC, linePower(false)}, {kBAT0, laptopBattery(76, 2, 9000, 0)}});
    const FocusClock running = runningFor(20min);
    ASSERT_NO_FATAL_FAILURE(startPanel({{"onboarded", true}, {"island", false}}, {}, running,
                                       {"DBUS_SYSTEM_BUS_ADDRESS=" + systemBus.address().toStdString()}));
    // Wider than with the agents and the limit alone.
    const auto wider = [](const WindowInfo& shown) { return centredPill(shown) && shown.width > 330; };
    EXPECT_TRUE(waitForSteadyPanel(wider))
        << shown_.width << " x " << shown_.height << " at " << shown_.x << ", " << shown_.y;
    shoot("pill-battery-limit-agents-focus");
}

TEST_F(CompactDesktop, BudgetStripExpanded) {
    ASSERT_NO_FATAL_FAILURE(startPanel({{"onboarded", true}, {"island", false}}, {"--expanded"}));
    shoot("budget-strip");
}

// The card is taller with this system's fonts than the panel's own count: the panel grows to it,
// the footer below it, in both forms.
TEST_F(CompactDesktop, OnboardingCardFitsThePanel) {
    for (const bool island : {false, true}) {
        SCOPED_TRACE(island ? "island" : "pill");
        ASSERT_NO_FATAL_FAILURE(startPanel({{"onboarded", false}, {"island", island}}, {"--expanded"}));
        EXPECT_TRUE(waitForSteadyPanel([](const WindowInfo& shown) { return shown.height > 404; }));
        shoot(island ? "onboarding-card-island" : "onboarding-card");
        session_->stop(panel_);
    }
}

// A focus run shows its card with the setting off; when the run ends the card goes and the panel
// shrinks at once.
TEST_F(CompactDesktop, PanelShrinksWhenTheRunEnds) {
    const FocusClock running = runningFor(10s);
    ASSERT_NO_FATAL_FAILURE(
        startPanel({{"onboarded", true}, {"island", false}, {"focusCard", false}}, {"--expanded"}, running));
    ASSERT_TRUE(waitForSteadyPanel([](const WindowInfo& shown) { return shown.height > 600; }));
    const int withCard = shown_.height;
    EXPECT_TRUE(waitForSteadyPanel([&](const WindowInfo& shown) { return shown.height <= withCard - 164; }))
        << "still " << shown_.height << " high, " << withCard << " with the card";
    shoot("focus-run-ended");
}

TEST_F(CompactDesktop, FocusCardRunningAndCompleted) {
    const FocusClock running = runningFor(10min);
    ASSERT_NO_FATAL_FAILURE(
        startPanel({{"onboarded", true}, {"island", false}, {"focusCard", true}}, {"--expanded"}, running));
    shoot("focus-card-running");
    session_->stop(panel_);

    FocusClock completed;
    completed.phase = FocusClock::Phase::completed;
    completed.total = 1500;
    ASSERT_NO_FATAL_FAILURE(
        startPanel({{"onboarded", true}, {"island", false}, {"focusCard", true}}, {"--expanded"}, completed));
    shoot("focus-card-completed");
}

} // namespace
} // namespace orlavo::test
