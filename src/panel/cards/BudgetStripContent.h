#pragma once

#include <string>
#include <vector>

#include "core/Budget.h"
#include "core/Calendar.h"
#include "core/StoredSettings.h"
#include "core/Time.h"
#include "model/AppModel.h"
#include "monitors/UsageSnapshot.h"
#include "panel/controls/ColorRole.h"

namespace orlavo {

struct BudgetStripInputs {
    const UsageSnapshot& usage;
    // A negative or not-a-number amount counts as no budget.
    double budgetUSD = StoredSettings::budgetUSD.initial;
    TimePoint now;
    const Calendar& calendar;
    bool trackCodex = StoredSettings::trackCodex.initial;
    // Any limit window listed in the quota strip.
    bool quotas = false;
};

// The month's AI spending against the monthly budget: headline, bar, one detail line, and
// "Set budget" while none is set.
struct BudgetStripContent {
    // Claude Code's and Codex's month costs; Gemini CLI is never priced.
    static double spent(const UsageSnapshot& usage);
    // The share of the calendar month holding now that has passed, 0...1.
    static double monthShare(TimePoint now, const Calendar& calendar);
    static std::string detailLine(const BudgetStripInputs& inputs);
    static BudgetStripContent build(const BudgetStripInputs& inputs);

    static constexpr double kHeight = 72;
    static constexpr double kPadding = 14;
    static constexpr double kSpacing = 5;
    static constexpr double kRadius = 16;
    static constexpr double kBarHeight = 6;
    static constexpr double kMinimumFill = 4;
    // Below this last-hour cost (half a cent) Claude Code's burn is not worth a piece.
    static constexpr double kBurnThreshold = 0.005;

    BudgetStatus status = BudgetStatus::none;
    // The symbol and the bar's fill.
    ColorRole statusColor = ColorRole::blueDeep;
    std::string symbol = "gauge.with.needle";
    // Shown in capitals.
    std::string header = "AI budget";
    // "$12 of $50", "$0.00 this month".
    std::string headline;
    ColorRole headlineColor = ColorRole::primary;
    double monthProgress = 0;
    // The bar: with a budget, the spent share in the status colour; without, the month's progress
    // in a blue gradient. Painted at least kMinimumFill wide.
    bool gradient = true;
    double fillFraction = 0;
    std::string detail;
    // Only while no budget is set; opens the settings window on Monitors.
    bool setBudget = true;
    std::string setBudgetLabel = "Set budget";
    // "AI budget. $12 of $50. Pace $37/mo"; the button is not an element of its own.
    std::string accessibleName;

    friend bool operator==(const BudgetStripContent&, const BudgetStripContent&) = default;
};

} // namespace orlavo
