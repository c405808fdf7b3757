/*
 * Starts the built executable in a child process and checks that it stays up and paints its panel.
 * The child's home, config, data and runtime folders point into a temporary folder, Qt runs
 * offscreen and the session bus address is blanked. Paint is detected through a stamp file whose
 * path is passed in the environment. The test then stops the child with SIGTERM and reaps it.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/TemporaryFolder.h"
#include "support/Waiting.h"

// Without "--statusline" the executable loads the windowed role from its private library, which
// shows the panel and runs until it is told to stop.
TEST(WindowedRole, LoadsThePrivateLibraryAndPaintsThePanel) {
    orlavo::test::TemporaryFolder folder;
    const std::filesystem::path stamp = folder / "first-paint";
    // Each entry overrides the inherited variable of the same name, so the run reads and writes
    // only inside the temporary folder.
    std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen",
        "HOME=" + folder.path().string(),
        "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_DATA_HOME=" + (folder / "data").string(),
        "XDG_RUNTIME_DIR=" + folder.path().string(),
        "DBUS_SESSION_BUS_ADDRESS=",
        "ORLAVO_FIRST_PAINT_FILE=" + stamp.string(),
    };
    const pid_t child = ::fork();
    // putenv stores the pointer rather than a copy, so these strings must live until execl; they
    // do, because the vector outlives the call. A failed exec exits with 127, which shows up below
    // as an early exit.
    if (child == 0) {
        for (std::string& entry : environment) {
            ::putenv(entry.data());
        }
        ::execl(ORLAVO_EXECUTABLE, ORLAVO_EXECUTABLE, "--demo", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    bool exited = false;
    // exited is latched because a child that has been reaped once is no longer returned by
    // waitpid. The wait ends on exit or on the stamp, whichever comes first.
    orlavo::test::waitUntil([&] {
        exited = exited || ::waitpid(child, &status, WNOHANG) == child;
        return exited || std::filesystem::exists(stamp);
    });
    EXPECT_FALSE(exited) << "exited early with status " << status;
    EXPECT_TRUE(std::filesystem::exists(stamp)) << "no panel painted";
    // The child is killed and waited for only when it is still running, so no zombie is left.
    if (!exited) {
        ::kill(child, SIGTERM);
        ::waitpid(child, &status, 0);
    }
}
