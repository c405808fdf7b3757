#pragma once

#include <cstdint>
#include <string>

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "core/Time.h"

namespace orlavo::DisplayNumbers {

// The nearest whole number, halves away from zero. Rounded as a double and limited before the
// conversion, so a huge or non-finite value never reaches the integer undefined; NaN gives 0.
std::int64_t whole(double value);
// whole() as plain decimal digits, "-3", "104".
std::string wholeText(double value);
// How much of a bar's track a share of 0...100 fills, limited to 0...1 (NaN fills nothing).
double fillFraction(double percent);
// A bar's painted fill: at least `minimum` wide, never wider than its track.
double fillWidth(double fraction, double trackWidth, double minimum);

// The locale's short time format with any seconds left out: hours and minutes in every locale
// (the C locale's short format, for one, carries seconds).
QString shortTimeFormat(const QLocale& locale);
// A time of day in that format, in the zone.
std::string timeOfDay(TimePoint time, const QLocale& locale, const QTimeZone& zone);

} // namespace orlavo::DisplayNumbers
