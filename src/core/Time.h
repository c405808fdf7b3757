#pragma once

#include <chrono>
#include <optional>

namespace orlavo {

using TimePoint = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;

// Times read from outside input further than this from now are treated as absent:
// nothing real lies a century away, and the bound keeps every conversion in range.
inline constexpr double kTimeHorizonSeconds = 3'155'760'000.0;

// Seconds since 1970-01-01 UTC as a time point, or nothing when the value is not finite
// or lies beyond the horizon from now in either direction.
std::optional<TimePoint> timeFromEpochSeconds(double seconds, TimePoint now);

// Seconds since 1970-01-01 UTC, with the fraction.
double epochSeconds(TimePoint time);

} // namespace orlavo
