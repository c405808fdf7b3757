#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/Time.h"
#include "core/UsageRecords.h"

namespace orlavo::UsageParser {

// Bytes with a UTF-8 byte order mark at their start left out.
std::string_view withoutByteOrderMark(std::string_view bytes);

// An RFC 3339 date-time with or without fractional seconds, such as 2025-01-15T10:42:10.123Z or
// 2025-01-15T10:42:10+01:00. Fractions beyond nanoseconds are cut off. Only the years a time
// point holds in full (1678 to 2261) are read.
std::optional<TimePoint> date(std::optional<std::string_view> text);

// Cheap tests before any JSON is read: the quoted words "usage" and "assistant", or "token_count".
bool mightBeClaudeUsage(std::string_view line);
bool mightBeCodexUsage(std::string_view line);

// One line of a Claude Code transcript or of a Codex CLI session log. Bytes that are not
// UTF-8 are replaced first. Nothing for a line that is not a usable record.
std::optional<ClaudeRecord> claude(std::string_view line);
std::optional<CodexRecord> codex(std::string_view line);
// A Codex rollout line that says whose its usage is: the thread's "session_meta", a turn's
// "task_started", a "token_usage_record" or a "token_count". A cheap byte test comes first.
bool mightBeCodexEvent(std::string_view line);
// The same test for any line but a rollout's first, which alone may name the thread.
bool mightBeCodexTurnEvent(std::string_view line);
// Past the rollout's `first` line, only a line the turn test passes is read.
std::optional<CodexEvent> codexEvent(std::string_view line, bool first);

// A whole Gemini CLI chat file: one JSON document, or one document per line (the first holding
// the chat's metadata). A line that updates the metadata ("$set") or rewinds the chat
// ("$rewindTo") holds no messages.
std::vector<GeminiRecord> gemini(std::string_view bytes);
GeminiChat geminiChat(std::string_view bytes);
// A chat kept a record a line (.jsonl): only read line by line.
GeminiChat geminiLines(std::string_view bytes);
// The same with the slower streaming reader alone, which also takes what the fast path refuses
// (deep nesting, numbers past 64 bits, invalid UTF-8); tests hold the two to the same results.
std::vector<GeminiRecord> geminiStreaming(std::string_view bytes);

} // namespace orlavo::UsageParser
