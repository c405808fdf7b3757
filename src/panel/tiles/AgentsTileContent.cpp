/*
 * Turns agent sessions into the tile's content. build keeps at most kMaxRows sessions, turns each
 * into a row through row, and sets the title, tint, tooltip and height from the session count and
 * the waiting count. share is called separately with measured text widths when a row is laid out,
 * and splits the free width between the name, project and summary. Text from the sessions goes
 * through OutsideText::isolated with a length cap before it is stored.
 */
#include "panel/tiles/AgentsTileContent.h"

#include <algorithm>
#include <vector>

#include "core/OutsideText.h"
#include "monitors/AgentScanner.h"

namespace orlavo {

namespace {

// Question and needs-you share amber; the return after the switch covers a value that matches no
// case.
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
    if (session.project != session.name) {
        result.project = OutsideText::isolated(session.project, OutsideText::kNameLength);
    }
    // The summary is isolated even for a working session, because the accessible name carries it
    // when the row hides it.
    const std::string summary =
        session.summary ? OutsideText::isolated(*session.summary, AgentScanner::summaryLimit) : "";
    if (session.summary && session.state != AgentState::working) {
        result.summary = summary;
    }
    result.stateLabel = std::string(session.state.title());
    result.accessibleName = std::string(session.tool.title()) + " session " + result.name + ", " +
                            result.stateLabel + ". " + summary;
    return result;
}

AgentRowWidths AgentsTileContent::share(double width, double state, double name,
                                        std::optional<double> project, std::optional<double> summary) {
    // Dot, badge, name, spacer and state, with the project and the summary where shown.
    const int items = 5 + (project ? 1 : 0) + (summary ? 1 : 0);
    double left = width - AgentRowContent::kDotSize - ToolBadgeContent::kSize - std::max(0.0, state) -
                  AgentRowContent::kMinimumGap - AgentRowContent::kSpacing * (items - 1);
    struct Text {
        double* width;
        double natural;
    };
    AgentRowWidths widths;
    std::vector<Text> texts{{&widths.name, name}};
    if (project) {
        texts.push_back({&widths.project, *project});
    }
    if (summary) {
        texts.push_back({&widths.summary, std::min(*summary, AgentRowContent::kSummaryMaxWidth)});
    }
    // stable_sort keeps the name, project, summary order among equal widths, so ties always
    // resolve the same way.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const Text& a, const Text& b) { return a.natural < b.natural; });
    // Each text, narrowest first, is offered an equal part of what is left and keeps less only if
    // it is narrower. For example, with 150 left, a project of 40 and a name of 200, the project
    // is offered 75 and keeps 40; the name is then offered 110 and gets 110.
    double count = static_cast<double>(texts.size());
    for (const Text& text : texts) {
        const double offered = std::max(0.0, left) / count;
        *text.width = std::clamp(text.natural, 0.0, offered);
        left -= *text.width;
        count -= 1;
    }
    return widths;
}

double AgentsTileContent::heightFor(std::size_t sessions) {
    // For example, 5 sessions give 3 × 24 + 43 = 115.
    return static_cast<double>(std::min(sessions, AgentsTileContent::kMaxRows)) * 24 + 43;
}

AgentsTileContent AgentsTileContent::build(const std::vector<AgentSession>& sessions, int attention) {
    AgentsTileContent tile;
    tile.title = attention < 1 ? "Agents" : "Agents · " + std::to_string(attention) + " waiting";
    tile.tint = attention < 1 ? ColorRole::blueDeep : ColorRole::amber;
    const std::size_t shown = std::min(sessions.size(), AgentsTileContent::kMaxRows);
    for (std::size_t i = 0; i < shown; ++i) {
        tile.rows.push_back(row(sessions[i]));
    }
    // Under four sessions all are shown; otherwise the tooltip counts the ones beyond kMaxRows, so
    // 5 sessions give "2 more sessions are running."
    tile.tooltip =
        sessions.size() < 4
            ? "Live Claude Code and Codex sessions on this computer, read from their "
              "local session files."
            : std::to_string(sessions.size() - AgentsTileContent::kMaxRows) + " more sessions are running.";
    tile.height = heightFor(sessions.size());
    return tile;
}

} // namespace orlavo
