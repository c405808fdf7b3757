/*
 * Tests fix how Calendar looks zones up by name and finds the start of the local day a time falls
 * in, or of days offset from it. They also fix how it finds a month's local start and length.
 * Cases span zones west and east of UTC, both directions of daylight-saving change and a zone
 * whose change skipped midnight. They also cover times at the ends of the clock, where results
 * must saturate rather than wrap.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/Calendar.h"
#include "support/CivilTime.h"

using namespace orlavo;
using orlavo::test::utcTime;
using namespace std::chrono_literals;

namespace {

// An unknown zone is recorded as a failure naming it, and UTC is returned so the rest of the test
// still runs.
Calendar zone(const char* name) {
    const auto calendar = Calendar::named(name);
    EXPECT_TRUE(calendar) << name;
    return calendar.value_or(Calendar::utc());
}

} // namespace

// Lookups succeed only for zones the system knows, an empty name or a relative path is refused,
// and calendars compare equal by zone.
TEST(Calendar, NamesZonesOfTheSystemDatabase) {
    EXPECT_EQ(zone("Europe/Berlin").zoneName(), "Europe/Berlin");
    EXPECT_EQ(Calendar::utc().zoneName(), "UTC");
    EXPECT_FALSE(Calendar::named("Mars/Olympus_Mons"));
    EXPECT_FALSE(Calendar::named(""));
    EXPECT_FALSE(Calendar::named("../../etc/passwd"));
    EXPECT_EQ(zone("Europe/Berlin"), zone("Europe/Berlin"));
    EXPECT_NE(zone("Europe/Berlin"), Calendar::utc());
}

TEST(Calendar, DaysStartAtLocalMidnight) {
    struct Case {
        const char* zone;
        TimePoint t;
        TimePoint start;
    };
    // Each start is local midnight given in UTC. 03:00 UTC is still the previous day in New York
    // at UTC-5, while 23:30 UTC is already the next day in Berlin at UTC+1, whose midnight is
    // 23:00 UTC.
    const Case cases[] = {
        {"UTC", utcTime(2025, 1, 15, 10, 42), utcTime(2025, 1, 15)},
        {"UTC", utcTime(2025, 1, 15), utcTime(2025, 1, 15)},
        {"America/New_York", utcTime(2025, 1, 15, 3), utcTime(2025, 1, 14, 5)},
        {"America/New_York", utcTime(2025, 1, 15, 5), utcTime(2025, 1, 15, 5)},
        {"America/New_York", utcTime(2025, 7, 15, 12), utcTime(2025, 7, 15, 4)},
        {"Europe/Berlin", utcTime(2025, 1, 14, 23, 30), utcTime(2025, 1, 14, 23)},
        {"Europe/Berlin", utcTime(2025, 7, 15, 12), utcTime(2025, 7, 14, 22)},
        {"America/Sao_Paulo", utcTime(2025, 1, 15, 12), utcTime(2025, 1, 15, 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zone(c.zone).startOfDay(c.t), c.start) << c.zone;
    }
}

TEST(Calendar, ShortAndLongDaysAroundDaylightSavingTime) {
    struct Case {
        const char* zone;
        TimePoint during;
        TimePoint start;
        std::chrono::hours length;
    };
    // Spring-forward days last 23 hours and fall-back days 25, so the next day's start must come
    // from local dates, not from adding 24 hours.
    const Case cases[] = {
        {"America/New_York", utcTime(2024, 3, 10, 12), utcTime(2024, 3, 10, 5), 23h},
        {"America/New_York", utcTime(2024, 11, 3, 12), utcTime(2024, 11, 3, 4), 25h},
        {"Europe/Berlin", utcTime(2024, 3, 31, 12), utcTime(2024, 3, 30, 23), 23h},
        {"Europe/Berlin", utcTime(2024, 10, 27, 12), utcTime(2024, 10, 26, 22), 25h},
        // Midnight itself was skipped: the day starts at the end of the gap, 01:00 local.
        {"America/Sao_Paulo", utcTime(2018, 11, 4, 12), utcTime(2018, 11, 4, 3), 23h},
        {"America/Sao_Paulo", utcTime(2018, 2, 17, 12), utcTime(2018, 2, 17, 2), 25h},
    };
    for (const Case& c : cases) {
        const Calendar calendar = zone(c.zone);
        const TimePoint start = calendar.startOfDay(c.during);
        EXPECT_EQ(start, c.start) << c.zone;
        // Offsetting by one day and taking the start of start plus the length must agree, and one
        // nanosecond earlier must still belong to this day, so day bounds leave no gap or overlap.
        EXPECT_EQ(calendar.startOfDay(c.during, 1) - start, c.length) << c.zone;
        EXPECT_EQ(calendar.startOfDay(c.during, 1), calendar.startOfDay(start + c.length)) << c.zone;
        EXPECT_EQ(calendar.startOfDay(start + c.length - 1ns), start) << c.zone;
    }
}

TEST(Calendar, DayOffsetsCountCalendarDays) {
    const Calendar berlin = zone("Europe/Berlin");
    // Six calendar days back across the spring change are 5 days and 23 hours.
    const TimePoint now = utcTime(2024, 4, 2, 10);
    EXPECT_EQ(berlin.startOfDay(now, -6), utcTime(2024, 3, 26, 23));
    EXPECT_EQ(berlin.startOfDay(now) - berlin.startOfDay(now, -6), 24h * 5 + 23h);
    EXPECT_EQ(berlin.startOfDay(now, -6), berlin.startOfDay(utcTime(2024, 3, 27, 12)));
    // These offsets cross a leap day and a year end.
    EXPECT_EQ(Calendar::utc().startOfDay(utcTime(2024, 2, 28, 8), 1), utcTime(2024, 2, 29));
    EXPECT_EQ(Calendar::utc().startOfDay(utcTime(2024, 12, 31, 8), 1), utcTime(2025, 1, 1));
}

TEST(Calendar, MonthsOfTheLocalClock) {
    struct Case {
        const char* zone;
        TimePoint t;
        TimePoint start;
        int days;
    };
    // Both start and length come from the local month. At 22:30 UTC on the month's last day,
    // Berlin, two hours ahead, has already begun a 30-day month that started at 22:00 UTC.
    const Case cases[] = {
        {"UTC", utcTime(2024, 2, 10), utcTime(2024, 2, 1), 29},
        {"UTC", utcTime(2023, 2, 28, 23), utcTime(2023, 2, 1), 28},
        {"UTC", utcTime(2025, 1, 31, 23, 59), utcTime(2025, 1, 1), 31},
        {"UTC", utcTime(2025, 4, 1), utcTime(2025, 4, 1), 30},
        // Still February 29th in New York.
        {"America/New_York", utcTime(2024, 3, 1, 3), utcTime(2024, 2, 1, 5), 29},
        {"Europe/Berlin", utcTime(2024, 3, 31, 22, 30), utcTime(2024, 3, 31, 22), 30},
    };
    for (const Case& c : cases) {
        const Calendar calendar = zone(c.zone);
        EXPECT_EQ(calendar.startOfMonth(c.t), c.start) << c.zone;
        EXPECT_EQ(calendar.daysInMonth(c.t), c.days) << c.zone;
    }
}

TEST(Calendar, TimesAtTheClocksEdgesSaturate) {
    // At the clock's ends, results clamp to its minimum or maximum, and day offsets of INT_MAX or
    // INT_MIN saturate instead of overflowing.
    for (const Calendar& calendar : {Calendar::utc(), zone("America/New_York")}) {
        EXPECT_EQ(calendar.startOfDay(TimePoint::min()), TimePoint::min());
        EXPECT_EQ(calendar.startOfMonth(TimePoint::min()), TimePoint::min());
        EXPECT_LE(calendar.startOfDay(TimePoint::max()), TimePoint::max());
        EXPECT_EQ(calendar.startOfDay(TimePoint::max(), 1), TimePoint::max());
        EXPECT_EQ(calendar.startOfDay(utcTime(2025, 1, 1), INT_MAX), TimePoint::max());
        EXPECT_EQ(calendar.startOfDay(utcTime(2025, 1, 1), INT_MIN), TimePoint::min());
        EXPECT_GE(calendar.daysInMonth(TimePoint::max()), 28);
    }
}
