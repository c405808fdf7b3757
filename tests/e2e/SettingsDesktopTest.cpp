// The settings window of the real program on a real X desktop (Xvfb, openbox and a tint2 top
// panel), opened on each tab from the command line. Screenshots of each tab go to the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <QFileInfo>

#include "platform/SettingsDefaults.h"
#include "support/DesktopSession.h"
#include "support/DesktopTest.h"

namespace orlavo::test {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 560;
constexpr int kHeight = 500;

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
        SettingsDefaults(QString::fromStdString(file.string())).setBoolean("onboarded", true);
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

    void shoot(const std::string& name) {
        // The window manager's frame and the first paint settle first.
        std::this_thread::sleep_for(600ms);
        session_->screenshot(name);
    }

    std::unique_ptr<DesktopSession> session_;
    pid_t program_ = 0;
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

} // namespace
} // namespace orlavo::test
