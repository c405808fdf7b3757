/*
 * Turns a usage snapshot, the quota list and the tracking switches into the plain data the usage
 * tile paints. build adds one row per tracked tool, in the order Claude, Codex, Gemini, each made
 * by row() from figures(), which picks its window through tightest(). build also sets the tooltip
 * text, the accessible name and the tile height. tokenCellWidth sizes the token column once the
 * rows are known.
 */
#include "panel/tiles/UsageTileContent.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "panel/controls/DisplayNumbers.h"

namespace orlavo {

std::optional<QuotaWindow> UsageTileContent::tightest(const ProviderUsage& usage, TimePoint now) {
    const QuotaWindow* firstLive = nullptr;
    const QuotaWindow* mostUsed = nullptr;
    for (const QuotaWindow& window : usage.windows) {
        // A window counts as live only when it resets strictly after now, so one resetting exactly
        // now is skipped; when every window is past, the result is empty.
        if (!(window.resetsAt > now)) {
            continue;
        }
        if (firstLive == nullptr) {
            firstLive = &window;
        }
        // Strictly greater, so the earlier window wins a tie.
        if (window.usedPercent && (mostUsed == nullptr || *window.usedPercent > *mostUsed->usedPercent)) {
            mostUsed = &window;
        }
    }
    // Windows at 40 % and 60 % give the 60 % one. A window with a percent always beats one
    // without, whatever their order.
    if (mostUsed != nullptr) {
        return *mostUsed;
    }
    if (firstLive != nullptr) {
        return *firstLive;
    }
    return std::nullopt;
}

double UsageTileContent::tokenCellWidth(const std::vector<UsageRowContent>& rows,
                                        const std::function<double(const std::string&)>& measure) {
    double widest = UsageRowContent::kCellWidth;
    for (const UsageRowContent& row : rows) {
        if (row.showCells) {
            // Only rows that show cells count, and each measurement rounds up: texts measuring
            // 35.2 and 47.3 give 48, while texts all under 40 leave 40.
            widest = std::max(widest, std::ceil(measure(row.tokens)));
        }
    }
    return widest;
}

UsageWindowFigures UsageTileContent::figures(const ProviderUsage& usage, TimePoint now) {
    UsageWindowFigures result;
    result.window = tightest(usage, now);
    if (!result.window) {
        return result;
    }
    const QuotaWindow& window = *result.window;
    if (window.usedPercent) {
        result.left = std::max(0.0, 100.0 - *window.usedPercent);
    }
    result.resetText = (window.estimated ? "~" : "") + Format::countdown(window.resetsAt, now);
    if (result.left) {
        const double left = *result.left;
        // 97 used leaves 3, which is red; 15 left is orange; 25 left keeps the default blue.
        // Without a percent, the tint stays blue.
        if (left <= 5) {
            result.tint = ColorRole::red;
        } else if (left <= 20) {
            result.tint = ColorRole::orange;
        }
    }
    return result;
}

UsageRowContent UsageTileContent::row(const std::string& name, const ProviderUsage& usage, bool cost,
                                      bool gemini, bool scanned, const UsageWindowFigures& derived) {
    UsageRowContent row;
    row.name = name;
    row.badge = toolBadge(cost, gemini);
    // Checked in this order, so a tool shows as waiting before any scan whatever its logs hold.
    // Waiting and no-logs rows return before showCells is set, which hides their cells.
    if (!scanned) {
        row.status = UsageRowContent::Status::waiting;
        row.statusText = "…";
        row.statusColor = ColorRole::tertiary;
        return row;
    }
    if (!usage.available) {
        row.status = UsageRowContent::Status::noLogs;
        row.statusText = "No logs found";
        row.statusColor = ColorRole::tertiary;
        return row;
    }
    row.showCells = true;
    row.tokens = Format::tokens(usage.today.tokens.total());
    row.cost = cost ? Format::usd(usage.today.cost) : std::string();
    row.tint = derived.tint;
    // Without a percent the row shows "resets" and the countdown, or nothing when there is no live
    // window.
    if (!derived.left) {
        row.status = UsageRowContent::Status::reset;
        row.statusText = derived.resetText ? "resets " + *derived.resetText : std::string();
        row.statusColor = ColorRole::secondary;
        return row;
    }
    const double left = *derived.left;
    row.status = UsageRowContent::Status::bar;
    row.fillFraction = DisplayNumbers::fillFraction(left);
    row.leftText = DisplayNumbers::wholeText(left) + "% left";
    // At 20 or less left the tint is already orange or red from figures, so the share text changes
    // colour exactly when the bar does.
    row.leftColor = left <= 20 ? derived.tint : ColorRole::secondary;
    row.resetRun = derived.resetText ? " · " + *derived.resetText : std::string();
    return row;
}

std::string UsageTileContent::usageHelp(const UsageSnapshot& usage, const std::vector<Quota>& quotas,
                                        bool trackGemini, TimePoint now) {
    std::string help = "Read from local transcripts; nothing is uploaded.";
    help += "\nClaude this week: " + Format::tokens(usage.claude.week.tokens.total()) + " tokens · " +
            Format::usd(usage.claude.week.cost) + " est.";
    help += "\nCodex this week: " + Format::tokens(usage.codex.week.tokens.total()) + " tokens";
    // The Claude and Codex weekly totals are listed whether tracked or not, Gemini only when
    // tracked with logs available. Each quota adds one line, named Claude when quota.claude is set
    // and Codex otherwise.
    if (trackGemini && usage.gemini.available) {
        help += "\nGemini this week: " + Format::tokens(usage.gemini.week.tokens.total()) + " tokens";
    }
    for (const Quota& quota : quotas) {
        help += "\n";
        help += quota.claude ? "Claude " : "Codex ";
        help += quota.window.label() + " limit resets in " + (quota.window.estimated ? "about " : "") +
                Format::countdown(quota.window.resetsAt, now);
    }
    return help;
}

UsageTileContent UsageTileContent::build(const UsageTileInputs& inputs) {
    const UsageSnapshot& usage = inputs.usage;
    const bool scanned = usage.scannedAt.has_value();
    UsageTileContent tile;
    auto add = [&](const std::string& name, const ProviderUsage& tool, bool cost, bool gemini) {
        tile.rows.push_back(row(name, tool, cost, gemini, scanned, figures(tool, inputs.now)));
    };
    if (inputs.trackClaude) {
        add("Claude Code", usage.claude, true, false);
    }
    if (inputs.trackCodex) {
        add("ChatGPT Codex", usage.codex, false, false);
    }
    // Gemini also needs its logs, so it never gets a no-logs row. Without it the tile has at most
    // two rows and keeps the 96 height.
    if (inputs.trackGemini && usage.gemini.available) {
        add("Gemini CLI", usage.gemini, false, true);
    }
    // The reading line appears only while the first scan runs; once any scan has finished, it
    // stays empty.
    if (inputs.scanning && !scanned) {
        tile.readingText = "Reading local logs…";
    }
    tile.tooltip = usageHelp(usage, inputs.quotas, inputs.trackGemini, inputs.now);
    tile.accessibleName = "AI usage today. Claude Code " + Format::tokens(usage.claude.today.tokens.total()) +
                          " tokens, about " + Format::usd(usage.claude.today.cost) + ". ChatGPT Codex " +
                          Format::tokens(usage.codex.today.tokens.total()) + " tokens.";
    tile.height = tile.rows.size() == 3 ? 118 : 96;
    return tile;
}

} // namespace orlavo
