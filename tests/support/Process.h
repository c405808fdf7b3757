#pragma once

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orlavo::test {

struct ProcessResult {
    int exitStatus = -1; // -1 when the process did not exit normally
    std::string output;
};

struct ProcessOptions {
    std::vector<std::string> environment; // "NAME=value" added to this process's environment
    std::vector<std::string> removed;     // names taken out of it
    bool errorsToOutput = false;          // standard error collected with the output
    std::string input;
    bool closeInput = false;  // start with standard input closed
    bool closeOutput = false; // start with standard output closed
};

// Runs a program with the given standard input and collects its standard output.
inline ProcessResult runProcess(const std::vector<std::string>& arguments,
                                const ProcessOptions& options = {}) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        options.closeInput ? ::close(STDIN_FILENO) : ::dup2(in[0], STDIN_FILENO);
        options.closeOutput ? ::close(STDOUT_FILENO) : ::dup2(out[1], STDOUT_FILENO);
        if (options.errorsToOutput) {
            ::dup2(out[1], STDERR_FILENO);
        }
        for (const std::string& entry : options.environment) {
            ::putenv(const_cast<char*>(entry.c_str()));
        }
        for (const std::string& name : options.removed) {
            ::unsetenv(name.c_str());
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The child may exit before reading everything.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::string_view input = options.input;
    while (!input.empty()) {
        const ssize_t written = ::write(in[1], input.data(), input.size());
        if (written <= 0 && errno != EINTR) {
            break;
        }
        if (written > 0) {
            input.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    ::close(in[1]);
    std::signal(SIGPIPE, previous);
    ProcessResult result;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(out[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0) {
            result.output.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace orlavo::test
