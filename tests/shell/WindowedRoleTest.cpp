#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SettingsDefaults.h"
#include "support/TemporaryFolder.h"

using orlavo::test::readFile;
using orlavo::test::TemporaryFolder;
using orlavo::test::writeFile;

namespace {

// The real program in the windowed role on the offscreen platform, with a home, configuration and
// output of its own.
class WindowedRun {
  public:
    WindowedRun(const TemporaryFolder& folder, const std::vector<std::string>& options)
        : stamp_(folder / "first-paint"), output_(folder / "output.log") {
        std::vector<std::string> environment = {
            "QT_QPA_PLATFORM=offscreen",
            "HOME=" + folder.path().string(),
            "XDG_CONFIG_HOME=" + (folder / "config").string(),
            "XDG_DATA_HOME=" + (folder / "data").string(),
            "XDG_RUNTIME_DIR=" + folder.path().string(),
            "DBUS_SESSION_BUS_ADDRESS=",
            "ORLAVO_FIRST_PAINT_FILE=" + stamp_.string(),
        };
        std::vector<std::string> arguments = {ORLAVO_EXECUTABLE, "--demo"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (std::string& entry : environment) {
                ::putenv(entry.data());
            }
            const int log = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            ::execv(ORLAVO_EXECUTABLE, argv.data());
            ::_exit(127);
        }
    }
    ~WindowedRun() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    WindowedRun(const WindowedRun&) = delete;
    WindowedRun& operator=(const WindowedRun&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Until the panel painted, or the program ended, or 20 s passed.
    bool painted() {
        waitFor([&] { return std::filesystem::exists(stamp_); });
        return std::filesystem::exists(stamp_) && !ended();
    }
    // The wait status once the program ended, within 20 s.
    std::optional<int> end() {
        waitFor([&] { return ended(); });
        return status_;
    }
    std::string output() const { return readFile(output_); }

  private:
    bool ended() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
        }
        return status_.has_value();
    }
    template <typename Condition> void waitFor(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && !ended() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::filesystem::path stamp_;
    std::filesystem::path output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::optional<std::string> iniFault(const std::string& bytes) {
    return orlavo::SettingsDefaults::iniFault(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

// Without "--statusline" the executable loads the windowed role from its private library, which
// shows the panel and runs until it is told to stop.
TEST(WindowedRole, LoadsThePrivateLibraryAndPaintsThePanel) {
    TemporaryFolder folder;
    WindowedRun run(folder, {});
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.painted()) << "no panel painted:\n" << run.output();
    ::kill(run.pid(), SIGTERM);
    EXPECT_TRUE(run.end());
}

// The settings still waiting to be written behind their change are written when a session or a
// terminal ends the program, which then leaves normally.
TEST(WindowedRole, EachEndingSignalWritesTheUnsavedSettingsAndEndsNormally) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TemporaryFolder folder;
        const auto settings = folder / "config" / "Orlavo" / "Orlavo.ini";
        writeFile(settings, "[General]\nonboarded=true\n");
        writeFile(folder / "notes.txt", "a");
        writeFile(folder / "plan.txt", "b");
        WindowedRun run(
            folder, {"--shelf=" + (folder / "notes.txt").string() + "," + (folder / "plan.txt").string()});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.painted()) << run.output();
        ::kill(run.pid(), signal);
        const std::optional<int> status = run.end();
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
    const std::string garbled = "[General]\nonboarded=true\nthe panel goes on the left screen\n";
    writeFile(settings, garbled);
    writeFile(folder / "notes.txt", "a");
    WindowedRun run(folder, {"--shelf=" + (folder / "notes.txt").string()});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.painted()) << run.output();
    ::kill(run.pid(), SIGTERM);
    const std::optional<int> status = run.end();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(readFile(settings), garbled);
    const std::string output = run.output();
    const std::string line = "Orlavo: can't read the settings file " + settings.string() +
                             ": line 3 is not a [section], a key=value pair or a ; comment; changes last "
                             "until you quit.\n";
    const std::size_t found = output.find(line);
    EXPECT_NE(found, std::string::npos) << output;
    EXPECT_EQ(output.find("Orlavo: ", found + 1), std::string::npos) << output;
}
