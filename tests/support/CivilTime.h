/*
 * Test helpers that build a UTC time point from calendar fields and format one as RFC 3339 text
 * with milliseconds.
 */
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/Time.h"

namespace orlavo::test {

// A UTC wall-clock time as a time point.
inline TimePoint utcTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                         int second = 0) {
    const std::chrono::sys_days date{std::chrono::year(year) / std::chrono::month(month) /
                                     std::chrono::day(day)};
    // The time fields are added as durations, so hour 25 rolls into the next day.
    return TimePoint(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

// The time as the tools write it: RFC 3339 in UTC with milliseconds.
inline std::string isoTime(TimePoint time) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    // Whole seconds go to gmtime_r and the remainder becomes the fraction; for example, 1500 ms
    // gives seconds 1 and ".500".
    const std::time_t seconds = static_cast<std::time_t>(milliseconds.count() / 1000);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(milliseconds.count() % 1000));
    return text;
}

} // namespace orlavo::test
