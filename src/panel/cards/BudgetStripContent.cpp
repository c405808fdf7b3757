/*
 * Turns usage, the budget setting, the clock and the calendar into the plain values the budget
 * strip paints. build chooses the status colours, headline and bar fill, then asks detailLine for
 * the text beneath the bar. spent supplies the summed month cost and monthShare the month's
 * elapsed fraction, and both build and detailLine rely on them.
 */
#include "panel/cards/BudgetStripContent.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"

namespace orlavo {

// Only the Claude Code and Codex month costs are added; nothing else in the snapshot counts toward
// spending.
double BudgetStripContent::spent(const UsageSnapshot& usage) {
    return usage.claude.month.cost + usage.codex.month.cost;
}

double BudgetStripContent::monthShare(TimePoint now, const Calendar& calendar) {
    const TimePoint start = calendar.startOfMonth(now);
    // The end is the day daysInMonth days after the month's start, the first instant after the
    // month. For a 30-day month with now 15 days in, the share is 0.5.
    const TimePoint end = calendar.startOfDay(start, calendar.daysInMonth(now));
    const double length = epochSeconds(end) - epochSeconds(start);
    // The negated test also catches NaN, so a zero, negative or undefined length returns 0 instead
    // of dividing.
    if (!(length > 0)) {
        return 0;
    }
    const double share = (epochSeconds(now) - epochSeconds(start)) / length;
    // NaN is checked before clamping because std::clamp passes NaN through unchanged.
    return std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
}

std::string BudgetStripContent::detailLine(const BudgetStripInputs& inputs) {
    const Budget budget(inputs.budgetUSD);
    const double spentUSD = spent(inputs.usage);
    std::vector<std::string> pieces;
    // Pace is shown only once something is spent. An over status with a budget set replaces the
    // projection, e.g. "Pace $37/mo" becomes "Over budget".
    if (spentUSD > 0) {
        if (budget.isSet() && budget.status(spentUSD, inputs.now, inputs.calendar) == BudgetStatus::over) {
            pieces.emplace_back("Over budget");
        } else {
            pieces.push_back(
                "Pace " + Format::usd(Budget::projectedMonth(spentUSD, inputs.now, inputs.calendar)) + "/mo");
        }
    }
    // Claude Code's cost wins; Codex has only tokens.
    if (inputs.usage.claude.hourCost > kBurnThreshold) {
        pieces.push_back("Burn " + Format::usd(inputs.usage.claude.hourCost) + "/h");
    } else if (inputs.usage.codex.hourTokens > 0) {
        pieces.push_back("Burn " + Format::tokens(inputs.usage.codex.hourTokens) + " tok/h");
    }
    const auto& codexReset = inputs.usage.codex.resetsAt;
    // The countdown is added only when the quota strip lists no limit windows, Codex is tracked,
    // and the reset is still ahead of now.
    if (!inputs.quotas && inputs.trackCodex && codexReset && *codexReset > inputs.now) {
        pieces.push_back("Codex resets in " + Format::countdown(*codexReset, inputs.now));
    }
    if (pieces.empty()) {
        // scannedAt separates a finished scan that found nothing from logs not read yet.
        return inputs.usage.scannedAt ? "Quiet so far this month" : "Reading local logs…";
    }
    std::string line;
    // Pieces are joined with " · ", giving e.g. "Pace $37/mo · Burn $1.20/h".
    for (const std::string& piece : pieces) {
        if (!line.empty()) {
            line += " · ";
        }
        line += piece;
    }
    return line;
}

BudgetStripContent BudgetStripContent::build(const BudgetStripInputs& inputs) {
    const Budget budget(inputs.budgetUSD);
    const double spentUSD = spent(inputs.usage);
    BudgetStripContent strip;
    strip.status = budget.status(spentUSD, inputs.now, inputs.calendar);
    // none and onTrack share the blue symbol and the primary headline; only warning and over tint
    // both.
    switch (strip.status) {
    case BudgetStatus::warning:
        strip.statusColor = ColorRole::amber;
        strip.headlineColor = ColorRole::amber;
        break;
    case BudgetStatus::over:
        strip.statusColor = ColorRole::red;
        strip.headlineColor = ColorRole::red;
        break;
    case BudgetStatus::none:
    case BudgetStatus::onTrack:
        strip.statusColor = ColorRole::blueDeep;
        strip.headlineColor = ColorRole::primary;
        break;
    }
    // With a budget: "$12 of $50"; without one: "$12 this month".
    strip.headline = budget.isSet() ? Format::usd(spentUSD) + " of " + Format::usd(budget.monthlyUSD)
                                    : Format::usd(spentUSD) + " this month";
    strip.monthProgress = monthShare(inputs.now, inputs.calendar);
    strip.gradient = !budget.isSet();
    // Without a budget the bar shows how far through the month it is, drawn as a gradient, so the
    // bar still moves.
    strip.fillFraction = budget.isSet() ? budget.fraction(spentUSD) : strip.monthProgress;
    strip.detail = detailLine(inputs);
    // The button shows exactly when no budget is set.
    strip.setBudget = !budget.isSet();
    strip.accessibleName = "AI budget. " + strip.headline + ". " + strip.detail;
    return strip;
}

} // namespace orlavo
