#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AgentSession.h"
#include "core/Time.h"

namespace orlavo {

// The rules that turn a session's last known facts into what the panel shows.
namespace AgentAttention {

// A Claude Code session: "busy" works; a last assistant message asking a question waits on it;
// otherwise it waits for a reply until it has been idle longer than finishedAfter.
AgentState claudeState(std::string_view status, const std::vector<std::string>& lastToolNames,
                       std::optional<std::string_view> lastType, TimePoint updatedAt, TimePoint now,
                       Seconds finishedAfter);

// A Codex session from its last task event and its log's modification time.
AgentState codexState(std::optional<std::string_view> lastTaskEvent, TimePoint modifiedAt, TimePoint now,
                      Seconds staleAfter, Seconds finishedAfter);

// The first line with content, without Markdown marks, at most `limit` user-perceived characters
// and four code points per character (an over-long line is cut and ends in "…"); nothing when no
// line has content. A limit below 1 counts as 1. Linear in the text's length.
std::optional<std::string> summary(std::optional<std::string_view> text, std::size_t limit);

// The last component of a folder path; "Home" for the root or an empty path.
std::string projectName(std::string_view cwd);

// Sessions needing attention first, then the newest first; ties keep their order.
std::vector<AgentSession> sorted(std::vector<AgentSession> sessions);

} // namespace AgentAttention

} // namespace orlavo
