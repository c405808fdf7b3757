/*
 * Tests check how Budget's constructor filters amounts and how fraction clamps. They check how
 * projectedMonth stretches the month's pace over the local month of a Calendar, how status grades
 * spending, and how statuses and budgets convert to raw strings and JSON. BurnRate::perHour runs
 * over a fixed sample list around a chosen now, including windows that are zero, negative, not a
 * number or as long as a double allows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/Budget.h"
#include "support/CivilTime.h"

using namespace orlavo;
using orlavo::test::utcTime;
using namespace std::chrono_literals;

// Negative and NaN amounts become 0, and only an amount above 0 counts as set.
TEST(Budget, MakingOneKeepsOnlyAmountsThatCanBeBudgets) {
    EXPECT_EQ(Budget(-5).monthlyUSD, 0);
    EXPECT_EQ(Budget(std::nan("")).monthlyUSD, 0);
    EXPECT_FALSE(Budget(-5).isSet());
    EXPECT_FALSE(Budget(0).isSet());
    EXPECT_TRUE(Budget(0.01).isSet());
    EXPECT_EQ(Budget(250).monthlyUSD, 250);
    EXPECT_FALSE(Budget().isSet());
}

TEST(Budget, FractionIsClamped) {
    const Budget budget(100);
    EXPECT_EQ(budget.fraction(50), 0.5);
    EXPECT_EQ(budget.fraction(150), 1);
    EXPECT_EQ(budget.fraction(-10), 0);
    EXPECT_EQ(budget.fraction(std::nan("")), 0);
    EXPECT_EQ(Budget().fraction(50), 0);
}

TEST(Budget, ProjectionRunsTheMonthsPaceToItsEnd) {
    const Calendar utc = Calendar::utc();
    // In the first hour of the month the pace is taken over one hour.
    EXPECT_DOUBLE_EQ(Budget::projectedMonth(10, utcTime(2025, 1, 1, 0, 30), utc), 10.0 * 24 * 31);
    EXPECT_EQ(Budget::projectedMonth(0, utcTime(2025, 1, 1, 0, 30), utc), 0);
    // Ten days into a 30-day month, 40 spent runs at 4 a day and projects 120. In a 29-day
    // February, 28 over 14 days is 2 a day, which projects 58.
    EXPECT_DOUBLE_EQ(Budget::projectedMonth(40, utcTime(2025, 4, 11), utc), 120);
    EXPECT_DOUBLE_EQ(Budget::projectedMonth(28, utcTime(2024, 2, 15), utc), 58);

    // The month and its length are those of the calendar's zone: still February in New York.
    const auto newYork = Calendar::named("America/New_York");
    ASSERT_TRUE(newYork);
    // 05:00 UTC is local midnight in New York in winter, so the same 14 days have passed there and
    // the projection is again 58.
    EXPECT_DOUBLE_EQ(Budget::projectedMonth(28, utcTime(2024, 2, 15, 5), *newYork), 58);
}

TEST(Budget, StatusTable) {
    const Calendar utc = Calendar::utc();
    // Spending at or above the budget is over. Spending 80 warns late in the month while 79 does
    // not, and a projection above the budget warns even when little is spent. A zero budget gives
    // none.
    const struct {
        double monthly;
        double spent;
        TimePoint now;
        BudgetStatus expected;
    } cases[] = {
        {100, 100, utcTime(2025, 4, 2), BudgetStatus::over},
        {100, 150, utcTime(2025, 4, 2), BudgetStatus::over},
        {100, 99.99, utcTime(2025, 4, 29), BudgetStatus::warning},
        {100, 80, utcTime(2025, 4, 29), BudgetStatus::warning},
        // 27 days gone of 30: the projection is about 87.8.
        {100, 79, utcTime(2025, 4, 28), BudgetStatus::onTrack},
        // 10 days gone: the projection is 120.
        {100, 40, utcTime(2025, 4, 11), BudgetStatus::warning},
        {100, 0, utcTime(2025, 4, 1), BudgetStatus::onTrack},
        {0, 40, utcTime(2025, 4, 11), BudgetStatus::none},
        {0, 0, utcTime(2025, 4, 11), BudgetStatus::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Budget(c.monthly).status(c.spent, c.now, utc), c.expected) << c.monthly << " " << c.spent;
    }
}

TEST(Budget, StatusRawValuesAndJson) {
    for (const BudgetStatus status :
         {BudgetStatus::none, BudgetStatus::onTrack, BudgetStatus::warning, BudgetStatus::over}) {
        EXPECT_EQ(BudgetStatus::fromRawValue(status.rawValue()), status);
    }
    // Raw strings are matched with exact case, and an empty one names no status.
    EXPECT_EQ(BudgetStatus(BudgetStatus::onTrack).rawValue(), "onTrack");
    EXPECT_FALSE(BudgetStatus::fromRawValue("ontrack"));
    EXPECT_FALSE(BudgetStatus::fromRawValue(""));

    // A string or a missing monthlyUSD makes fromJson fail.
    EXPECT_EQ(Budget(12.5).toJson(), nlohmann::json::parse(R"({"monthlyUSD":12.5})"));
    // The stored number is taken as it is.
    EXPECT_EQ(Budget::fromJson(nlohmann::json::parse(R"({"monthlyUSD":-5})"))->monthlyUSD, -5);
    EXPECT_FALSE(Budget::fromJson(nlohmann::json::parse(R"({"monthlyUSD":"5"})")));
    EXPECT_FALSE(Budget::fromJson(nlohmann::json::parse("{}")));
}

TEST(BurnRate, PerHourOverTheWindowEndingNow) {
    const TimePoint now = utcTime(2025, 4, 2, 12);
    const std::vector<std::pair<TimePoint, double>> samples = {
        {now - 3600s, 1}, {now - 1800s, 2}, {now, 3}, {now + 1s, 100}};
    // Samples after now minus the window and up to now count, then scale to an hour. 2+3 over 3600
    // s gives 5, the lone 3 over 1800 s gives 6 and 1+2+3 over 7200 s gives 3; the sample at
    // now+1s never counts.
    EXPECT_EQ(BurnRate::perHour(samples, now, 3600), 5);
    EXPECT_EQ(BurnRate::perHour(samples, now, 1800), 6);
    EXPECT_EQ(BurnRate::perHour(samples, now, 7200), 3);
    EXPECT_EQ(BurnRate::perHour({}, now, 3600), 0);
    // Windows that are not lengths count nothing; one longer than the clock counts everything past.
    for (const double window : {0.0, -60.0, std::nan("")}) {
        EXPECT_EQ(BurnRate::perHour(samples, now, window), 0) << window;
    }
    const double forever = std::numeric_limits<double>::max();
    EXPECT_EQ(BurnRate::perHour(samples, now, forever), 6 * 3600 / forever);
    const std::vector<std::pair<TimePoint, double>> edges = {{TimePoint::min(), 1}, {TimePoint::max(), 1}};
    // Only the sample at the clock's maximum lies within an hour of now, so the rate is 1 and the
    // far-past sample stays out.
    EXPECT_EQ(BurnRate::perHour(edges, TimePoint::max(), 3600), 1);
}
