#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/QuotaWindow.h"
#include "core/Time.h"
#include "core/TokenUsage.h"

namespace orlavo {

// One Claude Code assistant message with usage.
struct ClaudeRecord {
    TimePoint timestamp;
    std::string model;
    TokenUsage usage;
    // Message id, ":" and request id: streamed copies of one reply share it.
    std::string dedupeKey;
    // The key holds the message's own id and a request id, so a copy of the line in another log
    // (a continued session repeats the earlier one) is the same call.
    bool sharedAcrossLogs = false;
    // Of `usage.cacheWrite`, the tokens written to the one-hour cache, which cost more.
    std::int64_t hourCacheWrite = 0;
    // A line of a side conversation (an aside or a subagent): it may repeat a reply of the main one
    // under a request of its own.
    bool sidechain = false;
    // How much of `dedupeKey` is the message's id.
    std::size_t messageIdLength = 0;

    friend bool operator==(const ClaudeRecord&, const ClaudeRecord&) = default;
};

// One Codex CLI token-count event.
struct CodexRecord {
    TimePoint timestamp;
    // The session's running total, not a per-call figure.
    TokenUsage total;
    // The primary limit window's figures.
    std::optional<double> usedPercent;
    std::optional<std::int64_t> windowMinutes;
    std::optional<TimePoint> resetsAt;
    // The primary and secondary windows that could be read, shortest first.
    std::vector<QuotaWindow> windows;
    // The last turn's own usage, read like the total.
    std::optional<TokenUsage> last = std::nullopt;
    // The line carries a running total; a line with limits alone ("info" null) carries none.
    bool hasTotal = false;

    friend bool operator==(const CodexRecord&, const CodexRecord&) = default;
};

// One line of a Codex rollout that tells whose usage the rollout's running totals are.
struct CodexEvent {
    enum class Kind : std::uint8_t {
        // The rollout's thread: its id, and whether it was forked or spawned from another thread.
        sessionMeta,
        // A turn began; `startedAt` tells whether the rollout ran it or copied it from history.
        taskStarted,
        // The thread's own response is about to be counted by the next token count.
        usageRecord,
        tokenCount,
    };

    Kind kind = Kind::tokenCount;
    std::optional<TimePoint> timestamp;
    // sessionMeta: this thread's id; usageRecord: the thread that made the response.
    std::optional<std::string> thread;
    bool forked = false;
    bool spawned = false;
    // taskStarted: when the turn started.
    std::optional<TimePoint> startedAt;
    // tokenCount: the record, as `UsageParser::codex` gives it.
    std::optional<CodexRecord> record;

    friend bool operator==(const CodexEvent&, const CodexEvent&) = default;
};

// One Gemini CLI message with token counts.
struct GeminiRecord {
    std::string id;
    TimePoint timestamp;
    std::string model;
    TokenUsage usage;

    friend bool operator==(const GeminiRecord&, const GeminiRecord&) = default;
};

// A whole Gemini CLI chat file: the session it belongs to, and its messages.
struct GeminiChat {
    std::optional<std::string> sessionId;
    std::vector<GeminiRecord> records;

    friend bool operator==(const GeminiChat&, const GeminiChat&) = default;
};

} // namespace orlavo
