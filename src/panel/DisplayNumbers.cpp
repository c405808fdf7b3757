#include "panel/DisplayNumbers.h"

#include <algorithm>
#include <cmath>

namespace orlavo::DisplayNumbers {

namespace {

// Well inside what a 64-bit integer holds; no share or count shown comes near it.
constexpr double kLimit = 1e15;

} // namespace

std::int64_t whole(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(std::round(value), -kLimit, kLimit));
}

std::string wholeText(double value) {
    return std::to_string(whole(value));
}

double fillFraction(double percent) {
    if (std::isnan(percent)) {
        return 0;
    }
    return std::clamp(percent, 0.0, 100.0) / 100.0;
}

double fillWidth(double fraction, double trackWidth, double minimum) {
    const double track = std::max(trackWidth, 0.0);
    const double wanted = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0) * track;
    return std::min(std::max(minimum, wanted), track);
}

} // namespace orlavo::DisplayNumbers
