#pragma once

#include <optional>
#include <string>

#include "panel/compact/CompactIslandContent.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/StatusGlyphContent.h"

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

        friend bool operator==(const Agents&, const Agents&) = default;
    };
    struct Limit {
        std::string symbol = "gauge.with.needle.fill";
        ColorRole symbolColor = ColorRole::orange;
        // "12% · 1h 40m".
        std::string text;
        // The part that stays when the row runs out of room: "12%".
        std::string percent;
        // Without the reset: "Claude Code weekly limit 12 percent left".
        std::string accessibleName;

        friend bool operator==(const Limit&, const Limit&) = default;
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

    friend bool operator==(const CompactPillContent&, const CompactPillContent&) = default;

    // The row's natural widths: the pill is as wide as its content, at least kWidth; the screen may
    // give it less.
    struct Widths {
        // Everything that keeps its size: paddings, mark, spacings, the least spacer, the agent
        // count, the microphone, the battery, the focus run and the open button.
        double fixed = 0;
        double title = 0;
        // The limit group whole, and the part of it that never goes (symbol and percent).
        double limit = 0;
        double limitKept = 0;

        double natural() const { return fixed + title + limit; }
    };
    struct Fit {
        double title = 0;
        double limit = 0;

        friend bool operator==(const Fit&, const Fit&) = default;
    };
    // What the title and the limit get within `width`: the title gives up room first, then the
    // limit's reset text; the rest never shrinks.
    static Fit fit(const Widths& widths, double width);
};

} // namespace orlavo
