/*
 * Checks how two stored double settings clamp given values; each case pairs a given value with the
 * value accepted for storage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

#include "core/StoredSettings.h"

using namespace orlavo;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Case {
    double given;
    double accepted;
};

// EXPECT_EQ alone would let -0.0 pass against 0, since the two compare equal, so the sign bit is
// checked separately.
void expectAccepted(const Setting<double>& setting, std::span<const Case> cases) {
    for (const Case& c : cases) {
        const double accepted = setting.accepted(c.given);
        EXPECT_EQ(accepted, c.accepted) << setting.key << ": " << c.given;
        // A negative zero would be written as "-0".
        EXPECT_FALSE(std::signbit(accepted)) << setting.key << ": " << c.given;
    }
}

} // namespace

TEST(StoredSettings, FocusMinutesAreHeldToOneMinuteToThreeHours) {
    // Minutes are held to 1 through 180, and fractions are kept. Zero, negative zero, negatives,
    // NaN and negative infinity give 1; positive infinity gives 180.
    const Case cases[] = {
        {45, 45}, {1, 1},     {180, 180}, {12.5, 12.5},     {0, 1},          {-0.0, 1},
        {-20, 1}, {500, 180}, {kNaN, 1},  {kInfinity, 180}, {-kInfinity, 1},
    };
    expectAccepted(StoredSettings::minutes, cases);
}

TEST(StoredSettings, BudgetIsAtMostABillionAndNoneWhenNegativeOrNotAFiniteNumber) {
    // The budget is held to 0 through a billion. Every non-finite value gives 0, positive infinity
    // included, while the finite 1e308 gives the cap.
    const Case cases[] = {
        {12.5, 12.5},      {0, 0},       {-0.0, 0}, {-20, 0},       {1e9, 1e9},
        {1e9 + 0.01, 1e9}, {1e308, 1e9}, {kNaN, 0}, {kInfinity, 0}, {-kInfinity, 0},
    };
    expectAccepted(StoredSettings::budgetUSD, cases);
}
