// The compact forms and the cards of the real panel on a real X desktop, each state saved as a
// screenshot in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include <QFileInfo>

#include "core/FocusClock.h"
#include "platform/SettingsDefaults.h"
#include "support/DesktopSession.h"
#include "support/DesktopTest.h"

namespace orlavo::test {
namespace {

using namespace std::chrono_literals;

using Settings = std::map<std::string, bool>;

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
                    const std::optional<FocusClock>& clock = std::nullopt) {
        writeSettings(settings, clock);
        std::vector<std::string> arguments = {ORLAVO_EXECUTABLE, "--demo"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        panel_ = session_->start(arguments);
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

TEST_F(CompactDesktop, PillWithTheIslandOff) {
    ASSERT_NO_FATAL_FAILURE(startPanel({{"onboarded", true}, {"island", false}}, {}));
    EXPECT_EQ(shown_.width, 268);
    shoot("compact-pill");
}

TEST_F(CompactDesktop, BudgetStripExpanded) {
    ASSERT_NO_FATAL_FAILURE(startPanel({{"onboarded", true}, {"island", false}}, {"--expanded"}));
    shoot("budget-strip");
}

// The card is taller with this system's fonts than the panel's own count: the panel grows to it.
TEST_F(CompactDesktop, OnboardingCardFitsThePanel) {
    ASSERT_NO_FATAL_FAILURE(startPanel({{"onboarded", false}, {"island", false}}, {"--expanded"}));
    std::this_thread::sleep_for(1000ms);
    shoot("onboarding-card");
}

TEST_F(CompactDesktop, FocusCardRunningAndCompleted) {
    FocusClock running;
    running.phase = FocusClock::Phase::running;
    running.deadline = std::chrono::system_clock::now() + 10min;
    running.total = 1500;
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
