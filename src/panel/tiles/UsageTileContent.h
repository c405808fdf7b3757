#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/QuotaWindow.h"
#include "core/Time.h"
#include "model/AppModel.h"
#include "monitors/UsageSnapshot.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/ToolBadgeContent.h"

namespace orlavo {

// What a tool's row shows of its tightest live limit window.
struct UsageWindowFigures {
    std::optional<QuotaWindow> window;
    // 100 − used percent, raised to 0 but never capped above; absent without a percent.
    std::optional<double> left;
    // "~" for an estimated window, then the countdown to its reset; absent without a window.
    std::optional<std::string> resetText;
    ColorRole tint = ColorRole::blue;

    friend bool operator==(const UsageWindowFigures&, const UsageWindowFigures&) = default;
};

// One tool's row of the usage tile.
struct UsageRowContent {
    static constexpr double kHeight = 16;
    static constexpr double kSpacing = 8;
    static constexpr double kNameWidth = 98;
    static constexpr double kStatusWidth = 114;
    static constexpr double kCellWidth = 40;
    // The gap before "…", "No logs found" or the reset text, at least.
    static constexpr double kMinimumGap = 4;
    static constexpr double kBarHeight = 4;
    static constexpr double kMinimumFill = 3;

    // Which status part the row shows, first that holds.
    enum class Status {
        // No scan has finished yet: "…" and nothing after it.
        waiting,
        // The tool's log folder is missing: "No logs found" and nothing after it.
        noLogs,
        // No percent: the reset text, if any, then the cells.
        reset,
        // The bar, the share left with the reset, then the cells.
        bar,
    };

    std::string name;
    ToolBadgeContent badge;
    Status status = Status::waiting;
    // "…", "No logs found", "resets ~2h 29m", or empty when there is no window.
    std::string statusText;
    ColorRole statusColor = ColorRole::tertiary;

    // With the bar: its fill (limited to the track), the share run and the reset run.
    double fillFraction = 0;
    ColorRole tint = ColorRole::blue;
    // "87% left"; coloured with the tint at 20 or less left, else secondary.
    std::string leftText;
    ColorRole leftColor = ColorRole::secondary;
    // " · 2h 29m", or empty without a reset.
    std::string resetRun;

    // Shown unless the row is waiting or has no logs; the cost is empty for a tool without one.
    bool showCells = false;
    std::string tokens;
    std::string cost;

    friend bool operator==(const UsageRowContent&, const UsageRowContent&) = default;
};

struct UsageTileInputs;

struct UsageTileContent {
    static constexpr double kRowSpacing = 6;

    // The live window to show: of those resetting after now, the most used (earlier on a tie), else
    // the first live one when none has a percent.
    static std::optional<QuotaWindow> tightest(const ProviderUsage& usage, TimePoint now);
    static UsageWindowFigures figures(const ProviderUsage& usage, TimePoint now);
    // scanned: a scan has finished.
    static UsageRowContent row(const std::string& name, const ProviderUsage& usage, bool cost, bool gemini,
                               bool scanned, const UsageWindowFigures& derived);
    static std::string usageHelp(const UsageSnapshot& usage, const std::vector<Quota>& quotas,
                                 bool trackGemini, TimePoint now);
    static UsageTileContent build(const UsageTileInputs& inputs);
    // The token cells' width: the widest token text shown in any row, as `measure` gives it in the
    // font in use, and never less than the 40 points asked for, so every row's cells line up.
    static double tokenCellWidth(const std::vector<UsageRowContent>& rows,
                                 const std::function<double(const std::string&)>& measure);

    std::string title = "AI usage today";
    std::string symbol = "chart.bar.xaxis";
    ColorRole tint = ColorRole::blueDeep;
    std::vector<UsageRowContent> rows;
    // "Reading local logs…" while the first scan runs; empty otherwise.
    std::string readingText;
    std::string tooltip;
    std::string accessibleName;
    // 118 with three rows, else 96.
    double height = 96;

    friend bool operator==(const UsageTileContent&, const UsageTileContent&) = default;
};

// The tracked tools and the scan state the tile reads.
struct UsageTileInputs {
    const UsageSnapshot& usage;
    const std::vector<Quota>& quotas;
    bool trackClaude = true;
    bool trackCodex = true;
    bool trackGemini = true;
    bool scanning = false;
    TimePoint now;
};

} // namespace orlavo
