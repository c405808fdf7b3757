#include "app/StatusLine.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "claude/ClaudeLink.h"
#include "core/ClaudeLimits.h"
#include "platform/Files.h"
#include "platform/ProcessInfo.h"

namespace orlavo::StatusLine {

namespace {

// Claude Code's status JSON is a few kilobytes; anything far larger is not status JSON.
constexpr std::size_t kInputLimit = std::size_t{16} << 20;

// Standard input to its end, or empty when it is closed, fails or runs past the limit.
std::string readStandardInput() {
    std::string input;
    std::array<char, 16384> chunk{};
    while (true) {
        const ssize_t count = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0 ? input : std::string();
        }
        if (input.size() + static_cast<std::size_t>(count) > kInputLimit) {
            return {};
        }
        input.append(chunk.data(), static_cast<std::size_t>(count));
    }
}

void writeStandardOutput(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

std::string run(std::string_view statusJson, const std::filesystem::path& limitsFile, TimePoint now) {
    if (const auto record = ClaudeLimits::trimmed(statusJson)) {
        Files::createFolders(limitsFile.parent_path());
        // Rewritten after every message and rebuilt by the next one: no flush to disk.
        Files::writeAtomically(limitsFile, *record, Files::Durability::relaxed);
    }
    return ClaudeLimits::statusText(ClaudeLimits::parse(statusJson, now)) + "\n";
}

int main() {
    // A closed standard output must not end the process with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string input = readStandardInput();
    const auto limitsFile = ClaudeLink::limitsFile(ProcessInfo::home());
    writeStandardOutput(run(input, limitsFile, std::chrono::system_clock::now()));
    return 0;
}

} // namespace orlavo::StatusLine
