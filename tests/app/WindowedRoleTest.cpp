/*
 * Starts the real executable in the windowed role through WindowedRun, with --demo and a temporary
 * folder, then checks painting, shutdown by signal and settings handling from outside the process.
 * Each run is stopped with kill; end() returns the wait status, or nullopt if the process is still
 * running. The tests write the settings at config/Orlavo/Orlavo.ini in the folder and check the
 * written text with SettingsDefaults::iniFault. One test instead clears every display variable and
 * runs both roles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/SettingsDefaults.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"
#include "support/WindowedRun.h"

using orlavo::test::readFile;
using orlavo::test::TemporaryFolder;
using orlavo::test::WindowedRun;
using orlavo::test::writeFile;

namespace {

// The real program in the windowed role with sample data and the given options.
WindowedRun demoRun(const TemporaryFolder& folder, const std::vector<std::string>& options) {
    // --demo always comes first, and the test's own options follow it.
    std::vector<std::string> arguments = {ORLAVO_EXECUTABLE, "--demo"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return WindowedRun(folder, arguments);
}

std::optional<std::string> iniFault(const std::string& bytes) {
    // iniFault returns nullopt for readable INI text and a description otherwise. The explicit
    // size keeps any bytes after a NUL.
    return orlavo::SettingsDefaults::iniFault(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

// Without "--statusline" the executable loads the windowed role from its private library, which
// shows the panel and runs until it is told to stop.
TEST(WindowedRole, LoadsThePrivateLibraryAndPaintsThePanel) {
    TemporaryFolder folder;
    WindowedRun run = demoRun(folder, {});
    ASSERT_TRUE(run.started());
    // A failure prints the run's output to show why nothing was painted.
    EXPECT_TRUE(run.painted()) << "no panel painted:\n" << run.output();
    ::kill(run.pid(), SIGTERM);
    EXPECT_TRUE(run.end());
}

// Over SSH without a forwarded display there is nothing to show the panel on: the program says so
// and ends; the status line works there as anywhere.
TEST(WindowedRole, WithoutADisplayItSaysSoAndEnds) {
    TemporaryFolder folder;
    orlavo::test::ProcessOptions options;
    // The session bus address is set but empty. Stderr joins the output so the message can be
    // compared whole.
    options.environment = {"HOME=" + folder.path().string(),
                           "XDG_CONFIG_HOME=" + (folder / "config").string(),
                           "XDG_RUNTIME_DIR=" + folder.path().string(), "DBUS_SESSION_BUS_ADDRESS="};
    options.removed = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.errorsToOutput = true;
    // A plain launch and one with --demo --expanded both end with status 1 and the same single
    // line.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{ORLAVO_EXECUTABLE}, {ORLAVO_EXECUTABLE, "--demo", "--expanded"}}) {
        const orlavo::test::ProcessResult result = orlavo::test::runProcess(arguments, options);
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_EQ(result.output, "Orlavo needs a graphical desktop session (no display found).\n");
    }
    options.input = "{}";
    // The status-line role, given "{}", prints exactly one line, exits 0 and never mentions the
    // missing display.
    const orlavo::test::ProcessResult statusLine =
        orlavo::test::runProcess({ORLAVO_EXECUTABLE, "--statusline"}, options);
    EXPECT_EQ(statusLine.exitStatus, 0) << statusLine.output;
    EXPECT_EQ(std::count(statusLine.output.begin(), statusLine.output.end(), '\n'), 1) << statusLine.output;
    EXPECT_EQ(statusLine.output.find("graphical"), std::string::npos) << statusLine.output;
}

// The settings still waiting to be written behind their change are written when a session or a
// terminal ends the program, which then leaves normally.
TEST(WindowedRole, EachEndingSignalWritesTheUnsavedSettingsAndEndsNormally) {
    // Each signal gets a fresh folder, settings file and run, so the results do not affect one
    // another.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TemporaryFolder folder;
        const auto settings = folder / "config" / "Orlavo" / "Orlavo.ini";
        writeFile(settings, "[General]\nonboarded=true\n");
        writeFile(folder / "notes.txt", "a");
        writeFile(folder / "plan.txt", "b");
        WindowedRun run = demoRun(
            folder, {"--shelf=" + (folder / "notes.txt").string() + "," + (folder / "plan.txt").string()});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.painted()) << run.output();
        ::kill(run.pid(), signal);
        const std::optional<int> status = run.end();
        // nullopt from end() means the process ignored the signal and is still running.
        ASSERT_TRUE(status) << "still running after signal " << signal;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "signal " << signal << " ended it with wait status " << *status << "\n"
            << run.output();
        const std::string written = readFile(settings);
        EXPECT_EQ(iniFault(written), std::nullopt) << written;
        for (const char* kept : {"onboarded=true", "notes.txt", "plan.txt"}) {
            EXPECT_NE(written.find(kept), std::string::npos) << kept << " after signal " << signal << " in\n"
                                                             << written;
        }
    }
}

TEST(WindowedRole, ASettingsFileItCantReadOutlivesTheRunAndItsEnd) {
    TemporaryFolder folder;
    const auto settings = folder / "config" / "Orlavo" / "Orlavo.ini";
    // The third line is neither a section, a key=value pair nor a comment, so the file cannot be
    // read.
    const std::string garbled = "[General]\nonboarded=true\nthe panel goes on the left screen\n";
    writeFile(settings, garbled);
    writeFile(folder / "notes.txt", "a");
    WindowedRun run = demoRun(folder, {"--shelf=" + (folder / "notes.txt").string()});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.painted()) << run.output();
    ::kill(run.pid(), SIGTERM);
    const std::optional<int> status = run.end();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // The file is left byte for byte as it was, even though the run ended normally.
    EXPECT_EQ(readFile(settings), garbled);
    const std::string output = run.output();
    const std::string line = "Orlavo: can't read the settings file " + settings.string() +
                             ": line 3 is not a [section], a key=value pair or a ; comment; changes last "
                             "until you quit.\n";
    const std::size_t found = output.find(line);
    EXPECT_NE(found, std::string::npos) << output;
    // Searching again from found + 1 catches any second "Orlavo: " message, so the complaint must
    // be the only one.
    EXPECT_EQ(output.find("Orlavo: ", found + 1), std::string::npos) << output;
}
