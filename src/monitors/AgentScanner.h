#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/AgentSession.h"
#include "core/Time.h"
#include "monitors/AgentFileReader.h"

namespace orlavo {

// What the central model asks of the agent scanner, so that a test can stand in for it.
class AgentSessionSource {
  public:
    virtual ~AgentSessionSource() = default;
    // The live sessions that work or wait for the user, in display order.
    virtual std::vector<AgentSession> scan(TimePoint now) = 0;
};

// Finds the live Claude Code and Codex sessions from the files these tools keep under the home
// folder. Reads only. One scan runs at a time; the caches only grow.
class AgentScanner final : public AgentSessionSource {
  public:
    using Clock = std::function<TimePoint()>;

    static constexpr std::size_t tailBytes = 98'304;
    static constexpr std::size_t headReadLimit = 524'288;
    static constexpr Seconds codexRecentWindow{21'600};
    static constexpr Seconds titleRefreshInterval{300};
    static constexpr Seconds finishedAfter{7'200};
    static constexpr Seconds staleAfter{600};
    static constexpr std::size_t summaryLimit = 90;

    explicit AgentScanner(std::filesystem::path home, Clock clock = std::chrono::system_clock::now);

    std::vector<AgentSession> scan(TimePoint now) override;
    // A scan at the scanner's clock.
    std::vector<AgentSession> scan();

    // The steps of a scan, open for tests; like scan, never call them from two threads at once.
    std::vector<AgentSession> claudeSessions(TimePoint now);
    std::vector<AgentSession> codexSessions(TimePoint now);
    std::optional<std::filesystem::path> transcript(const std::string& sessionId);
    void loadCodexTitles(TimePoint now);
    std::vector<AgentLogRecord> tailRecords(const std::filesystem::path& file,
                                            const AgentFileReader::Enough& enough = {});
    std::optional<AgentLogRecord> headRecord(const std::filesystem::path& file);

  private:
    // The recent Codex logs with their modification times; nothing when the folder can't be walked.
    using RecentLogs = std::optional<std::vector<std::pair<std::filesystem::path, TimePoint>>>;
    // Touches no state of the scanner, so it may run beside the Claude Code part of a scan.
    RecentLogs recentCodexLogs(TimePoint now) const;
    std::vector<AgentSession> codexSessions(const RecentLogs& logs, TimePoint now);
    std::optional<AgentSession> claudeSession(const std::filesystem::path& file, TimePoint now);
    std::optional<AgentSession> codexSession(const std::filesystem::path& file, TimePoint modifiedAt,
                                             TimePoint now);

    std::filesystem::path home_;
    Clock clock_;
    std::mutex scanning_;
    std::unordered_map<std::string, std::filesystem::path> transcriptPaths_;
    std::unordered_map<std::string, std::string> codexTitles_;
    std::optional<TimePoint> codexTitlesLoaded_;
    AgentFileReader reader_;
};

} // namespace orlavo
