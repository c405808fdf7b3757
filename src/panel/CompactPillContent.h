#pragma once

#include <optional>
#include <string>

#include "panel/ColorRole.h"
#include "panel/CompactIslandContent.h"
#include "panel/StatusGlyphContent.h"

namespace orlavo {

// The collapsed panel floating below the top panel when the island is off: the mark, the title, then
// the agent count, the limit, the microphone, the battery and the focus run side by side. Never the
// track or the meeting.
struct CompactPillContent {
    static CompactPillContent build(const CompactInputs& inputs);

    static constexpr double kWidth = 268;
    static constexpr double kHeight = 40;
    static constexpr double kHorizontalPadding = 11;
    static constexpr double kVerticalPadding = 7;
    static constexpr double kSpacing = 10;
    static constexpr double kMarkSize = 22;
    static constexpr double kTitleSize = 13;
    static constexpr double kMinimumSpacer = 8;
    static constexpr double kGroupSpacing = 5;
    static constexpr double kLimitSpacing = 4;
    static constexpr double kFigureSize = 11.5;
    static constexpr double kButtonSize = 26;
    static constexpr const char* kButtonSymbol = "chevron.down";
    static constexpr const char* kButtonLabel = "Open workspace";

    struct Agents {
        std::string count;
        // "Agent needs you", "3 agents need you".
        std::string accessibleName;
    };
    struct Limit {
        std::string symbol = "gauge.with.needle.fill";
        ColorRole symbolColor = ColorRole::orange;
        // "12% · 1h 40m".
        std::string text;
        // Without the reset: "Claude Code weekly limit 12 percent left".
        std::string accessibleName;
    };

    std::string title;
    std::optional<AttentionDotContent> attentionDot;
    std::optional<Agents> agents;
    std::optional<Limit> limit;
    bool micDot = false;
    // Always with its percent.
    std::optional<BatteryGlyphContent> battery;
    // Secondary, 12 points, read as shown.
    std::optional<FocusIndicatorContent> focus;
};

} // namespace orlavo
