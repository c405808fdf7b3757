/*
 * Checks OLEDCare's dimming level from idle seconds, the raw value and opacity of each level, and
 * the eight-step drift that shift gives for a tick.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/OLEDCare.h"

using namespace orlavo;

TEST(OLEDCare, LevelByIdleTime) {
    struct Case {
        double idle;
        bool active;
        OLEDCare::Level expected;
    };
    // 120 s idle dims and 600 s rests; while active the level goes no further than dim, and a
    // negative idle time stays awake.
    const Case cases[] = {
        {0, false, OLEDCare::Level::awake},   {119, false, OLEDCare::Level::awake},
        {120, false, OLEDCare::Level::dim},   {599, false, OLEDCare::Level::dim},
        {600, false, OLEDCare::Level::rest},  {600, true, OLEDCare::Level::dim},
        {10'000, true, OLEDCare::Level::dim}, {119.9, true, OLEDCare::Level::awake},
        {-5, false, OLEDCare::Level::awake},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OLEDCare::level(c.idle, c.active), c.expected) << c.idle << " active " << c.active;
    }
}

TEST(OLEDCare, LevelRawValuesAndOpacity) {
    struct Case {
        int raw;
        double opacity;
    };
    for (const Case c : {Case{0, 1.0}, Case{1, 0.45}, Case{2, 0.18}}) {
        const auto level = OLEDCare::Level::fromRawValue(c.raw);
        ASSERT_TRUE(level);
        EXPECT_EQ(level->rawValue(), c.raw);
        EXPECT_EQ(level->contentOpacity(), c.opacity);
    }
    EXPECT_FALSE(OLEDCare::Level::fromRawValue(-1));
    EXPECT_FALSE(OLEDCare::Level::fromRawValue(3));
}

TEST(OLEDCare, ShiftWalksTheDriftTable) {
    struct Case {
        std::int64_t tick;
        OLEDCare::Offset expected;
    };
    // Ticks wrap by 8, negatives included: -1 lands on step 7, -3 on step 5 and 13 on step 5;
    // INT64_MIN is a multiple of 8 and INT64_MAX leaves 7.
    const Case cases[] = {
        {0, {0, 0}},
        {1, {1, 0}},
        {2, {1, 1}},
        {3, {0, 1}},
        {4, {-1, 1}},
        {5, {-1, 0}},
        {6, {-1, -1}},
        {7, {0, -1}},
        {8, {0, 0}},
        {13, {-1, 0}},
        {-1, {0, -1}},
        {-8, {0, 0}},
        {-3, {-1, 0}},
        {std::numeric_limits<std::int64_t>::min(), {0, 0}},
        {std::numeric_limits<std::int64_t>::max(), {0, -1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OLEDCare::shift(c.tick), c.expected) << c.tick;
    }
    // The one neighbour left out of the walk.
    for (std::int64_t tick = 0; tick < 8; ++tick) {
        EXPECT_NE(OLEDCare::shift(tick), (OLEDCare::Offset{1, -1}));
    }
}
