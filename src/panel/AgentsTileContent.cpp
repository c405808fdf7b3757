/*
 * Turns scanned agent sessions into the agents tile's content. build sets the title and tint from
 * the waiting count, adds one row per session up to kMaxRows, and sizes the tile with heightFor
 * from the full count. Session text is passed through OutsideText::isolated with a length limit.
 */
#include "panel/AgentsTileContent.h"

#include <algorithm>

#include "core/OutsideText.h"
#include "monitors/AgentScanner.h"

namespace orlavo {

namespace {

// Questions and sessions that need the user share amber. Any value the switch does not match falls
// back to secondary.
ColorRole stateColor(AgentState state) {
    switch (state) {
    case AgentState::question:
    case AgentState::needsYou:
        return ColorRole::amber;
    case AgentState::working:
        return ColorRole::blue;
    case AgentState::finished:
        return ColorRole::secondary;
    }
    return ColorRole::secondary;
}

} // namespace

AgentRowContent AgentsTileContent::row(const AgentSession& session) {
    AgentRowContent result;
    result.id = session.id;
    result.attentionDot = session.state.needsAttention();
    result.stateColor = stateColor(session.state);
    result.badge = toolBadge(session.tool == AgentTool::claude);
    result.name = OutsideText::isolated(session.name, OutsideText::kNameLength);
    // The project is left empty when it equals the name, so the row never shows the same text
    // twice.
    if (session.project != session.name) {
        result.project = OutsideText::isolated(session.project, OutsideText::kNameLength);
    }
    const std::string summary =
        session.summary ? OutsideText::isolated(*session.summary, AgentScanner::summaryLimit) : "";
    // A working session's summary is kept off the row, but it still ends the spoken name built
    // below.
    if (session.summary && session.state != AgentState::working) {
        result.summary = summary;
    }
    result.stateLabel = std::string(session.state.title());
    result.accessibleName = std::string(session.tool.title()) + " session " + result.name + ", " +
                            result.stateLabel + ". " + summary;
    return result;
}

double AgentsTileContent::heightFor(std::size_t sessions) {
    // Each row adds 24 to a base of 43. Two sessions give 2 × 24 + 43 = 91, and none gives 43.
    return static_cast<double>(std::min(sessions, AgentsTileContent::kMaxRows)) * 24 + 43;
}

AgentsTileContent AgentsTileContent::build(const std::vector<AgentSession>& sessions, int attention) {
    AgentsTileContent tile;
    // A count below 1 reads plain "Agents" in blueDeep, while 3 reads "Agents · 3 waiting" in
    // amber.
    tile.title = attention < 1 ? "Agents" : "Agents · " + std::to_string(attention) + " waiting";
    tile.tint = attention < 1 ? ColorRole::blueDeep : ColorRole::amber;
    const std::size_t shown = std::min(sessions.size(), AgentsTileContent::kMaxRows);
    for (std::size_t i = 0; i < shown; ++i) {
        tile.rows.push_back(row(sessions[i]));
    }
    tile.tooltip =
        sessions.size() < 4
            ? "Live Claude Code and Codex sessions on this computer, read from their "
              "local session files."
            : std::to_string(sessions.size() - AgentsTileContent::kMaxRows) + " more sessions are running.";
    tile.height = heightFor(sessions.size());
    return tile;
}

} // namespace orlavo
