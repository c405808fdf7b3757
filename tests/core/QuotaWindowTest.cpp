/*
 * Checks QuotaWindow's label and equality, and LimitLevel's thresholds, raw values and choice of
 * the most urgent window. Every window comes from the window helper and is judged at the fixed
 * instant kNow, so reset times are given as offsets from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/QuotaWindow.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

// A fixed instant, so no result depends on the clock.
const TimePoint kNow = TimePoint{} + 1'800'000'000s;

// Builds a window that is never estimated and is 300 minutes long unless told otherwise; the
// fields go in the order length, used percent, reset time, estimated.
QuotaWindow window(std::optional<double> used, TimePoint resetsAt,
                   std::optional<std::int64_t> minutes = 300) {
    return QuotaWindow{minutes, used, resetsAt, false};
}

} // namespace

TEST(QuotaWindow, LabelNamesTheWindowLength) {
    // Absent, zero or negative lengths give "Limit", and 10080 gives "Week". Whole days are
    // checked before whole hours, so 1440 is "1d" rather than "24h". Whole hours give "5h" or
    // "1h", and anything else stays in minutes, so 90 is "90m".
    const std::pair<std::optional<std::int64_t>, const char*> cases[] = {
        {std::nullopt, "Limit"},
        {0, "Limit"},
        {-5, "Limit"},
        {10080, "Week"},
        {1440, "1d"},
        {2880, "2d"},
        {4320, "3d"},
        {300, "5h"},
        {60, "1h"},
        {90, "90m"},
        {1, "1m"},
    };
    for (const auto& [minutes, label] : cases) {
        EXPECT_EQ(window(1, kNow, minutes).label(), label) << (minutes ? *minutes : -1);
    }
}

TEST(QuotaWindow, EqualityComparesAbsentAndPresentValues) {
    // Equality covers every field: an absent percent or length differs from a present one, even
    // zero, and the estimated flag alone makes windows differ.
    EXPECT_EQ(window(42, kNow), window(42.0, kNow));
    EXPECT_NE(window(std::nullopt, kNow), window(0, kNow));
    EXPECT_NE(window(42, kNow, std::nullopt), window(42, kNow));
    QuotaWindow estimated = window(std::nullopt, kNow);
    estimated.estimated = true;
    EXPECT_NE(estimated, window(std::nullopt, kNow));
}

TEST(LimitLevel, LevelsByUsedPercent) {
    // Warning starts at 80 and critical at 95, both inclusive. Absent, negative and NaN percents
    // count as ok, and values past 100 stay critical.
    const std::pair<std::optional<double>, LimitLevel> cases[] = {
        {std::nullopt, LimitLevel::ok}, {79.99, LimitLevel::ok},        {80, LimitLevel::warning},
        {94.99, LimitLevel::warning},   {95, LimitLevel::critical},     {130, LimitLevel::critical},
        {-4, LimitLevel::ok},           {std::nan(""), LimitLevel::ok},
    };
    for (const auto& [percent, level] : cases) {
        EXPECT_EQ(LimitLevel::of(percent), level) << (percent ? *percent : -1);
    }
}

TEST(LimitLevel, RawValuesOutsideTheScaleGiveNothing) {
    // Raw values 0 to 2 map to the levels in order and anything else gives none; levels also
    // compare in that order.
    EXPECT_EQ(LimitLevel::fromRawValue(0), LimitLevel::ok);
    EXPECT_EQ(LimitLevel::fromRawValue(2), LimitLevel::critical);
    EXPECT_FALSE(LimitLevel::fromRawValue(3));
    EXPECT_FALSE(LimitLevel::fromRawValue(-1));
    EXPECT_LT(LimitLevel(LimitLevel::ok), LimitLevel(LimitLevel::warning));
}

TEST(LimitLevel, MostUrgentPrefersHigherLevelThenLaterReset) {
    EXPECT_FALSE(LimitLevel::mostUrgent({}, kNow));
    // Resetting exactly now has already reset.
    EXPECT_FALSE(LimitLevel::mostUrgent({window(99, kNow)}, kNow));

    // Both windows are at warning, so the one resetting later wins in either order: the weekly
    // window at 72 hours beats the five-hour one at 1 hour.
    const QuotaWindow fiveHour = window(85, kNow + 1h, 300);
    const QuotaWindow weekly = window(85, kNow + 72h, 10080);
    EXPECT_EQ(LimitLevel::mostUrgent({fiveHour, weekly}, kNow), weekly);
    EXPECT_EQ(LimitLevel::mostUrgent({weekly, fiveHour}, kNow), weekly);

    // A higher level beats a later reset.
    const QuotaWindow critical = window(96, kNow + 1h);
    EXPECT_EQ(LimitLevel::mostUrgent({weekly, critical}, kNow), critical);

    // 90 and 91 are both warning with the same reset, so the first one given is kept; the higher
    // percent does not break the tie.
    const QuotaWindow first = window(90, kNow + 2h, 300);
    const QuotaWindow second = window(91, kNow + 2h, 10080);
    EXPECT_EQ(LimitLevel::mostUrgent({first, second}, kNow), first);

    // An estimated window with no percent and a window at 50 are both at ok, and no window comes
    // back.
    QuotaWindow estimated = window(std::nullopt, kNow + 1h);
    estimated.estimated = true;
    EXPECT_FALSE(LimitLevel::mostUrgent({estimated, window(50, kNow + 1h)}, kNow));
}
