#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/AgentSession.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/ToolBadgeContent.h"

namespace orlavo {

// One live session: its state mark, badge, name, project, summary and state label.
struct AgentRowContent {
    static constexpr double kHeight = 20;
    static constexpr double kSpacing = 8;
    static constexpr double kDotSize = 7;
    static constexpr double kMinimumGap = 6;
    static constexpr double kSummaryMaxWidth = 170;

    std::string id;
    // The pulsing attention dot; otherwise a plain dot in the state colour.
    bool attentionDot = false;
    ColorRole stateColor = ColorRole::secondary;
    ToolBadgeContent badge;
    // The name, project and summary come from the tools' files: each is capped and isolated.
    std::string name;
    // Only when it differs from the name.
    std::optional<std::string> project;
    // Only when there is one and the session is not working; elided at the end.
    std::optional<std::string> summary;
    std::string stateLabel;
    // Names the tool, the session, its state and its summary whatever is shown.
    std::string accessibleName;

    friend bool operator==(const AgentRowContent&, const AgentRowContent&) = default;
};

// How much of a row each of its texts gets.
struct AgentRowWidths {
    double name = 0;
    double project = 0;
    double summary = 0;

    friend bool operator==(const AgentRowWidths&, const AgentRowWidths&) = default;
};

struct AgentsTileContent {
    static AgentRowContent row(const AgentSession& session);
    // The row's texts in a row `width` wide, from their natural widths (none for a text not shown):
    // the dot, the badge, the state label and the gaps keep theirs and the spacer at least 6; the
    // name, the project and the summary (at most 170) share the rest, the narrowest first, each
    // offered an equal part of what is left, so a long name leaves room for the others.
    static AgentRowWidths share(double width, double state, double name, std::optional<double> project,
                                std::optional<double> summary);
    // attention: how many of all the sessions wait for the user.
    static AgentsTileContent build(const std::vector<AgentSession>& sessions, int attention);
    // 24 per shown row plus 43.
    static double heightFor(std::size_t sessions);

    static constexpr std::size_t kMaxRows = 3;
    static constexpr double kRowSpacing = 4;

    // "Agents", or "Agents · 2 waiting".
    std::string title;
    std::string symbol = "bell.badge";
    ColorRole tint = ColorRole::blueDeep;
    std::vector<AgentRowContent> rows;
    std::string tooltip;
    // 24 per shown row plus 43.
    double height = 43;

    friend bool operator==(const AgentsTileContent&, const AgentsTileContent&) = default;
};

} // namespace orlavo
