#pragma once

#include <chrono>

#include "core/Time.h"

namespace orlavo::test {

// A UTC wall-clock time as a time point.
inline TimePoint utcTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                         int second = 0) {
    const std::chrono::sys_days date{std::chrono::year(year) / std::chrono::month(month) /
                                     std::chrono::day(day)};
    return TimePoint(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

} // namespace orlavo::test
