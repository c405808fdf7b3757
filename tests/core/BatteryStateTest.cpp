/*
 * Table-driven tests fix how BatteryState judges a low battery and formats its remaining minutes.
 * They also fix how BatteryReader::read picks one PowerSourceDescription from a list and turns its
 * capacities, flags and time estimates into a BatteryState. Each case builds its input, runs the
 * call and compares the result, streaming the percent, capacities or case name into the failure
 * message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/BatteryState.h"

using namespace orlavo;

namespace {

// Builds an internal-battery source with only the two capacities set, so each test changes just
// the fields it is about.
PowerSourceDescription battery(double current, double max) {
    PowerSourceDescription source;
    source.type = PowerSourceDescription::internalBattery;
    source.currentCapacity = current;
    source.maxCapacity = max;
    return source;
}

} // namespace

TEST(BatteryState, IsLow) {
    struct Case {
        int percent;
        bool charging;
        bool onAC;
        bool expected;
    };
    // Low needs 20 percent or less and no AC power: 21 is not low and 5 on AC is not, while 0 that
    // reports charging but not AC still is.
    const Case cases[] = {
        {20, false, false, true}, {21, false, false, false}, {5, false, true, false},
        {5, true, true, false},   {0, true, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((BatteryState{c.percent, c.charging, c.onAC, std::nullopt}.isLow()), c.expected)
            << c.percent;
    }
}

TEST(BatteryState, RemainingText) {
    struct Case {
        std::optional<std::int64_t> minutes;
        std::optional<std::string> expected;
    };
    // Zero and negative minutes give no text. Below 60 only minutes show, and from 60 hours and
    // minutes show, e.g. 125 splits into 2h 5m; hours are not capped.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
        {1, "1m"},
        {45, "45m"},
        {59, "59m"},
        {60, "1h 0m"},
        {61, "1h 1m"},
        {125, "2h 5m"},
        {6000, "100h 0m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((BatteryState{50, false, false, c.minutes}.remainingText()), c.expected);
    }
}

TEST(BatteryReader, Percent) {
    struct Case {
        double current;
        double max;
        std::optional<int> expected;
    };
    // Percent is current over max rounded to the nearest integer: 47/94 gives 50, 1/3 gives 33 and
    // 1/8 = 12.5 gives 13. A max of 0.5 is rejected, though 50/1 giving 5000 is kept.
    const Case cases[] = {
        {47, 94, 50},
        {1, 3, 33},
        {1, 8, 13},
        {100, 100, 100},
        {0, 100, 0},
        // Not clamped.
        {110, 100, 110},
        {50, 1, 5000},
        // A capacity of 0 (or less) disqualifies the source.
        {0, 0, std::nullopt},
        {5, 0.5, std::nullopt},
        {5, -100, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), 100, std::nullopt},
        {5, std::numeric_limits<double>::infinity(), std::nullopt},
        // A percent no integer holds.
        {1e300, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto state = BatteryReader::read({battery(c.current, c.max)});
        EXPECT_EQ(state ? std::optional(state->percent) : std::nullopt, c.expected)
            << c.current << "/" << c.max;
    }
}

TEST(BatteryReader, FlagsAndMinutes) {
    struct Case {
        const char* name;
        std::optional<bool> charging;
        std::optional<std::string> sourceState;
        std::optional<std::int64_t> toFull;
        std::optional<std::int64_t> toEmpty;
        BatteryState expected;
    };
    // While charging, minutes come from time to full, otherwise from time to empty; -1 reads as no
    // estimate while 0 is kept. onAC needs the state text to be exactly AC Power.
    const Case cases[] = {
        {"charging uses time to full", true, "AC Power", 42, 300, {50, true, true, 42}},
        {"still estimating", true, "AC Power", -1, 300, {50, true, true, std::nullopt}},
        {"on battery uses time to empty", false, "Battery Power", 42, 0, {50, false, false, 0}},
        {"missing flags", std::nullopt, std::nullopt, std::nullopt, 90, {50, false, false, 90}},
        {"plugged in, not charging", false, "AC Power", 42, std::nullopt, {50, false, true, std::nullopt}},
        {"state compared exactly",
         false,
         "ac power",
         std::nullopt,
         std::nullopt,
         {50, false, false, std::nullopt}},
    };
    for (const Case& c : cases) {
        PowerSourceDescription source = battery(47, 94);
        source.isCharging = c.charging;
        source.powerSourceState = c.sourceState;
        source.timeToFullCharge = c.toFull;
        source.timeToEmpty = c.toEmpty;
        EXPECT_EQ(BatteryReader::read({source}), c.expected) << c.name;
    }
}

TEST(BatteryReader, FirstUsableInternalBatteryCounts) {
    PowerSourceDescription ups = battery(10, 100);
    ups.type = "UPS";
    PowerSourceDescription noCapacity = battery(10, 100);
    noCapacity.currentCapacity.reset();
    PowerSourceDescription emptyMax = battery(10, 0);

    EXPECT_FALSE(BatteryReader::read({}));
    EXPECT_FALSE(BatteryReader::read({ups}));
    // Sources that are not internal batteries, lack a current capacity or have a zero max are
    // skipped, and the first usable battery wins, so 30 rather than 80.
    EXPECT_EQ(BatteryReader::read({ups, noCapacity, emptyMax, battery(30, 100), battery(80, 100)})->percent,
              30);
}
