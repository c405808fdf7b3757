#pragma once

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

#include "support/TemporaryFolder.h"
#include "support/Waiting.h"

namespace orlavo::test {

// A program in the windowed role on the offscreen platform, with a home, configuration and output
// of its own; `arguments` start with the program. Killed at the end unless it ended.
class WindowedRun {
  public:
    WindowedRun(const TemporaryFolder& folder, std::vector<std::string> arguments)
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
            ::execv(argv[0], argv.data());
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
    // Until the panel painted, or the program ended, or the tests' patience ran out.
    bool painted() {
        waitUntil([&] { return std::filesystem::exists(stamp_); });
        return std::filesystem::exists(stamp_) && !ended();
    }
    // The wait status once the program ended, within the tests' patience.
    std::optional<int> end() {
        waitUntil([&] { return ended(); });
        return status_;
    }
    std::string output() const { return readFile(output_); }

    // Until the condition holds, or the program ended, or the tests' patience ran out; whether it
    // holds.
    template <typename Condition> bool waitUntil(Condition done) {
        test::waitUntil([&] { return done() || ended(); });
        return done();
    }

  private:
    bool ended() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
        }
        return status_.has_value();
    }

    std::filesystem::path stamp_;
    std::filesystem::path output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace orlavo::test
