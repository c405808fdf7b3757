/*
 * Checks how the budget strip's content is built from a usage snapshot, a monthly budget, the
 * current time and a calendar. The tests cover the status and its colours, the headline, the bar's
 * fill, the detail pieces joined with a middle dot, and the accessible name. Every case runs at a
 * fixed moment ten days into a 30-day month in UTC. That makes the month share 10/30, so the
 * projected monthly pace is three times the spend. A zero, negative or NaN budget counts as no
 * budget: the bar then shows the month share as a gradient and offers to set a budget.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "panel/cards/BudgetStripContent.h"
#include "support/CivilTime.h"

using namespace orlavo;
using namespace std::chrono_literals;
using orlavo::test::utcTime;

namespace {

// June has 30 days; ten of them have passed.
const TimePoint kNow = utcTime(2024, 6, 11);
// Months are cut in UTC, so the month share is plain arithmetic on days.
const Calendar kCalendar = Calendar::utc();

// Fills only the two counted monthly costs, and sets a scan a minute before now so the content
// counts as scanned.
UsageSnapshot spending(double claude, double codex = 0) {
    UsageSnapshot usage;
    usage.claude.month.cost = claude;
    usage.codex.month.cost = codex;
    usage.scannedAt = kNow - 1min;
    return usage;
}

BudgetStripContent strip(const UsageSnapshot& usage, double budget, bool quotas = false,
                         bool trackCodex = true) {
    // The flags are, in order, whether the second tool is tracked and whether quotas are listed.
    // Quotas default to off, so a reset time can appear in the detail.
    return BudgetStripContent::build(BudgetStripInputs{usage, budget, kNow, kCalendar, trackCodex, quotas});
}

} // namespace

TEST(BudgetStripContent, NoBudgetNothingSpentBeforeAndAfterTheFirstScan) {
    UsageSnapshot usage;
    // A zero budget, nothing spent and no scan: no status, cents kept on the zero amount, and a
    // bar showing how far the month has gone.
    BudgetStripContent content = strip(usage, 0);
    EXPECT_EQ(content.status, BudgetStatus::none);
    EXPECT_EQ(content.headline, "$0.00 this month");
    EXPECT_EQ(content.headlineColor, ColorRole::primary);
    EXPECT_EQ(content.statusColor, ColorRole::blueDeep);
    EXPECT_TRUE(content.gradient);
    EXPECT_DOUBLE_EQ(content.fillFraction, 10.0 / 30);
    // With no scan time yet, the detail says logs are still being read instead of giving a pace.
    EXPECT_EQ(content.detail, "Reading local logs…");
    EXPECT_TRUE(content.setBudget);
    EXPECT_EQ(content.accessibleName, "AI budget. $0.00 this month. Reading local logs…");

    usage.scannedAt = kNow;
    // A scan at now, with nothing spent and nothing burning, gives the quiet line instead.
    EXPECT_EQ(strip(usage, 0).detail, "Quiet so far this month");
}

TEST(BudgetStripContent, StatusColoursHeadlineAndBar) {
    // Spend at or above the budget is over, with the fill capped at 1. Reaching 80 percent, as 40
    // of 50 does, is a warning, and so is a projected pace above the budget: 20 spent after ten
    // days projects 60 against 50. Below both is on track. 12.30 shows as $12, while 9.40 keeps
    // its cents. When over budget, a fixed message replaces the pace.
    const struct {
        const char* name;
        double spent;
        double budget;
        BudgetStatus status;
        ColorRole statusColor;
        ColorRole headlineColor;
        const char* headline;
        bool gradient;
        double fill;
        const char* detail;
        bool setBudget;
    } cases[] = {
        {"on track", 12.30, 50, BudgetStatus::onTrack, ColorRole::blueDeep, ColorRole::primary, "$12 of $50",
         false, 12.30 / 50, "Pace $37/mo", false},
        {"at the budget", 50, 50, BudgetStatus::over, ColorRole::red, ColorRole::red, "$50 of $50", false, 1,
         "Over budget", false},
        {"above the budget", 75, 50, BudgetStatus::over, ColorRole::red, ColorRole::red, "$75 of $50", false,
         1, "Over budget", false},
        {"at eighty percent", 40, 50, BudgetStatus::warning, ColorRole::amber, ColorRole::amber, "$40 of $50",
         false, 0.8, "Pace $120/mo", false},
        {"projected over", 20, 50, BudgetStatus::warning, ColorRole::amber, ColorRole::amber, "$20 of $50",
         false, 0.4, "Pace $60/mo", false},
        {"small amounts keep cents", 9.4, 500, BudgetStatus::onTrack, ColorRole::blueDeep, ColorRole::primary,
         "$9.40 of $500", false, 9.4 / 500, "Pace $28/mo", false},
        {"negative budget is none", 12.30, -10, BudgetStatus::none, ColorRole::blueDeep, ColorRole::primary,
         "$12 this month", true, 10.0 / 30, "Pace $37/mo", true},
        {"not-a-number budget is none", 12.30, std::nan(""), BudgetStatus::none, ColorRole::blueDeep,
         ColorRole::primary, "$12 this month", true, 10.0 / 30, "Pace $37/mo", true},
    };
    for (const auto& c : cases) {
        const BudgetStripContent content = strip(spending(c.spent), c.budget);
        EXPECT_EQ(content.status, c.status) << c.name;
        EXPECT_EQ(content.statusColor, c.statusColor) << c.name;
        EXPECT_EQ(content.headlineColor, c.headlineColor) << c.name;
        EXPECT_EQ(content.headline, c.headline) << c.name;
        EXPECT_EQ(content.gradient, c.gradient) << c.name;
        EXPECT_NEAR(content.fillFraction, c.fill, 1e-9) << c.name;
        EXPECT_EQ(content.detail, c.detail) << c.name;
        EXPECT_EQ(content.setBudget, c.setBudget) << c.name;
    }
}

TEST(BudgetStripContent, SpendIsClaudePlusCodexNeverGemini) {
    UsageSnapshot usage = spending(10, 2.5);
    usage.gemini.month.cost = 100;
    // The third tool's month cost of 100 is left out: 10 + 2.5 = 12.5, shown as $12.
    EXPECT_DOUBLE_EQ(BudgetStripContent::spent(usage), 12.5);
    EXPECT_EQ(strip(usage, 50).headline, "$12 of $50");
}

TEST(BudgetStripContent, DetailPieces) {
    // An hour cost of 0.005 counts as no burn, but 0.0051 shows as $0.01/h, so the cut is at half
    // a cent. A burning hour cost wins over the token burn, which is shown in thousands: 12,000
    // becomes 12k. A reset shows only when it lies in the future, quotas are off and the tool is
    // tracked; 7,500 s is 2h 5m. A reset piece shows even before the first scan. The reading line
    // appears only when there would be no piece at all.
    const struct {
        const char* name;
        double spent;
        double claudeHourCost;
        std::int64_t codexHourTokens;
        std::optional<std::chrono::seconds> codexResetIn;
        bool quotas;
        bool trackCodex;
        bool scanned;
        const char* detail;
    } cases[] = {
        {"half a cent is no burn", 0, 0.005, 0, std::nullopt, false, true, true, "Quiet so far this month"},
        {"half a cent gives way to codex tokens", 0, 0.005, 12'000, std::nullopt, false, true, true,
         "Burn 12k tok/h"},
        {"just over half a cent", 0, 0.0051, 0, std::nullopt, false, true, true, "Burn $0.01/h"},
        {"claude cost wins over codex tokens", 0, 1.2, 12'000, std::nullopt, false, true, true,
         "Burn $1.20/h"},
        {"codex reset without quotas", 0, 0, 0, 7'500s, false, true, true, "Codex resets in 2h 5m"},
        {"no codex reset while quotas are listed", 0, 0, 0, 7'500s, true, true, true,
         "Quiet so far this month"},
        {"no codex reset while untracked", 0, 0, 0, 7'500s, false, false, true, "Quiet so far this month"},
        {"no codex reset once passed", 0, 0, 0, -60s, false, true, true, "Quiet so far this month"},
        {"no codex reset at now", 0, 0, 0, 0s, false, true, true, "Quiet so far this month"},
        {"a piece before the first scan", 0, 0, 0, 7'500s, false, true, false, "Codex resets in 2h 5m"},
        {"nothing before the first scan", 0, 0, 0, std::nullopt, false, true, false, "Reading local logs…"},
        {"all three joined", 12.30, 1.2, 500, 7'500s, false, true, true,
         "Pace $37/mo · Burn $1.20/h · Codex resets in 2h 5m"},
    };
    for (const auto& c : cases) {
        UsageSnapshot usage = spending(c.spent);
        usage.claude.hourCost = c.claudeHourCost;
        usage.codex.hourTokens = c.codexHourTokens;
        if (c.codexResetIn) {
            // The reset is set relative to now, so negative and zero offsets test a past reset and
            // one exactly at now.
            usage.codex.resetsAt = kNow + *c.codexResetIn;
        }
        if (!c.scanned) {
            // spending always sets a scan time, so clearing it gives the state before the first
            // scan.
            usage.scannedAt.reset();
        }
        EXPECT_EQ(strip(usage, 0, c.quotas, c.trackCodex).detail, c.detail) << c.name;
    }

    UsageSnapshot over = spending(60);
    over.claude.hourCost = 2;
    const BudgetStripContent content = strip(over, 50);
    // When over budget, the over message takes the pace's place at the front, and the burn still
    // follows.
    EXPECT_EQ(content.detail, "Over budget · Burn $2.00/h");
    // The accessible name joins the title, the headline and the detail as sentences.
    EXPECT_EQ(content.accessibleName, "AI budget. $60 of $50. Over budget · Burn $2.00/h");
}

TEST(BudgetStripContent, MonthProgress) {
    // The month share is the time elapsed over the month's length in the calendar's zone. Midnight
    // on the 16th is 15 of 30 days, or 0.5. Noon on the 15th of a 29-day February is 14.5 of 29
    // days, also 0.5. The last second of June is one second short of 1.
    const struct {
        TimePoint now;
        double progress;
    } cases[] = {
        {utcTime(2024, 6, 1), 0},
        {utcTime(2024, 6, 16), 0.5},
        {utcTime(2024, 2, 15, 12), 0.5},
        {utcTime(2024, 6, 30, 23, 59, 59), (30.0 * 86400 - 1) / (30.0 * 86400)},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(BudgetStripContent::monthShare(c.now, kCalendar), c.progress, 1e-12);
    }
    // Local months: 1 March in Berlin begins at 23:00 UTC on the last day of February.
    const auto berlin = Calendar::named("Europe/Berlin");
    // named can fail when the system has no data for the zone, and the assertion stops the test
    // before the empty result is used.
    ASSERT_TRUE(berlin);
    // An hour before midnight UTC is already the first instant of the next local month, so the
    // share is 0.
    EXPECT_NEAR(BudgetStripContent::monthShare(utcTime(2024, 2, 29, 23), *berlin), 0, 1e-12);
}
