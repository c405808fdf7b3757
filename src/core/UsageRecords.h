#pragma once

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

    friend bool operator==(const CodexRecord&, const CodexRecord&) = default;
};

// One Gemini CLI message with token counts.
struct GeminiRecord {
    std::string id;
    TimePoint timestamp;
    std::string model;
    TokenUsage usage;

    friend bool operator==(const GeminiRecord&, const GeminiRecord&) = default;
};

} // namespace orlavo
