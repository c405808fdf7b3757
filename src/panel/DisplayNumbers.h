#pragma once

#include <cstdint>
#include <string>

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

} // namespace orlavo::DisplayNumbers
