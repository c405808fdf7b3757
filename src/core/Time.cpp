#include "core/Time.h"

#include <cmath>

namespace orlavo {

std::optional<TimePoint> timeFromEpochSeconds(double seconds, TimePoint now) {
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    const double offset = seconds - epochSeconds(now);
    if (!(std::fabs(offset) <= kTimeHorizonSeconds)) {
        return std::nullopt;
    }
    // Work relative to now so the nanosecond count stays far from its limits.
    return now + std::chrono::duration_cast<TimePoint::duration>(Seconds(offset));
}

double epochSeconds(TimePoint time) {
    return std::chrono::duration_cast<Seconds>(time.time_since_epoch()).count();
}

} // namespace orlavo
