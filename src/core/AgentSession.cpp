/*
 * Maps each AgentTool and AgentState case to its raw string and display title through two constant
 * tables, and back again. Lookups from a case scan the table with rowOf. Lookups from text compare
 * raw strings and give nothing when none matches. The JSON forms accept only string values and
 * then do the same text lookup.
 */
#include "core/AgentSession.h"

namespace orlavo {

namespace {

struct ToolRow {
    AgentTool::Value value;
    std::string_view raw;
    std::string_view title;
};

constexpr ToolRow kToolRows[] = {
    {AgentTool::claude, "claude", "Claude Code"},
    {AgentTool::codex, "codex", "Codex"},
};

struct StateRow {
    AgentState::Value value;
    std::string_view raw;
    std::string_view title;
};

constexpr StateRow kStateRows[] = {
    {AgentState::question, "question", "Question for you"},
    {AgentState::needsYou, "needsYou", "Needs you"},
    {AgentState::working, "working", "Working"},
    {AgentState::finished, "finished", "Finished"},
};

// Scans the table for the case. A value absent from the table falls back to the first row, so
// rawValue and title return some row's text.
template <typename Row, std::size_t N> const Row& rowOf(const Row (&rows)[N], int value) {
    for (const Row& row : rows) {
        if (row.value == value) {
            return row;
        }
    }
    return rows[0];
}

// The view points into the JSON value's own string, so it lasts only as long as that value; a
// non-string gives nothing instead of throwing.
std::optional<std::string_view> jsonText(const nlohmann::json& json) {
    if (!json.is_string()) {
        return std::nullopt;
    }
    return std::string_view(json.get_ref<const std::string&>());
}

} // namespace

// Exact, case-sensitive match: "codex" gives codex, but "Codex" gives nothing.
std::optional<AgentTool> AgentTool::fromRawValue(std::string_view raw) {
    for (const ToolRow& row : kToolRows) {
        if (row.raw == raw) {
            return AgentTool(row.value);
        }
    }
    return std::nullopt;
}

std::optional<AgentTool> AgentTool::fromJson(const nlohmann::json& json) {
    const auto raw = jsonText(json);
    return raw ? fromRawValue(*raw) : std::nullopt;
}

std::string_view AgentTool::rawValue() const {
    return rowOf(kToolRows, value_).raw;
}

std::string_view AgentTool::title() const {
    return rowOf(kToolRows, value_).title;
}

std::optional<AgentState> AgentState::fromRawValue(std::string_view raw) {
    for (const StateRow& row : kStateRows) {
        if (row.raw == raw) {
            return AgentState(row.value);
        }
    }
    return std::nullopt;
}

std::optional<AgentState> AgentState::fromJson(const nlohmann::json& json) {
    const auto raw = jsonText(json);
    return raw ? fromRawValue(*raw) : std::nullopt;
}

std::string_view AgentState::rawValue() const {
    return rowOf(kStateRows, value_).raw;
}

std::string_view AgentState::title() const {
    return rowOf(kStateRows, value_).title;
}

} // namespace orlavo
