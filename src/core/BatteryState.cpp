/*
 * Picks the first usable internal battery from the system's power-source descriptions. It turns
 * that battery into a BatteryState with a whole-number percent, charging and adapter flags and a
 * time estimate, and formats that estimate for display.
 */
#include "core/BatteryState.h"

#include <cmath>
#include <limits>

namespace orlavo {

bool BatteryState::isLow() const {
    return percent <= 20 && !onACPower;
}

std::optional<std::string> BatteryState::remainingText() const {
    // Zero, negative or missing minutes show nothing; 125 minutes gives "2h 5m" and 60 gives "1h
    // 0m".
    if (!minutesRemaining || *minutesRemaining < 1) {
        return std::nullopt;
    }
    const std::int64_t m = *minutesRemaining;
    if (m < 60) {
        return std::to_string(m) + "m";
    }
    return std::to_string(m / 60) + "h " + std::to_string(m % 60) + "m";
}

namespace {

// Not clamped at 100, but a charge that can't be shown as a whole number disqualifies the source.
std::optional<int> percentOf(double current, double max) {
    // A maximum below 1, or NaN, fails the negated comparison, which also keeps the division away
    // from zero.
    if (!std::isfinite(current) || !std::isfinite(max) || !(max >= 1)) {
        return std::nullopt;
    }
    const double percent = std::round(current / max * 100);
    if (!(percent >= std::numeric_limits<int>::min() && percent <= std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return static_cast<int>(percent);
}

} // namespace

std::optional<BatteryState> BatteryReader::read(const std::vector<PowerSourceDescription>& sources) {
    for (const PowerSourceDescription& source : sources) {
        if (source.type != PowerSourceDescription::internalBattery || !source.currentCapacity ||
            !source.maxCapacity) {
            continue;
        }
        const auto percent = percentOf(*source.currentCapacity, *source.maxCapacity);
        if (!percent) {
            continue;
        }
        BatteryState state;
        state.percent = *percent;
        state.isCharging = source.isCharging.value_or(false);
        state.onACPower = source.powerSourceState == PowerSourceDescription::acPower;
        // The estimate follows the direction of charge: time to full while charging, time to empty
        // otherwise. Negative values are still estimates and are dropped.
        const auto& minutes = state.isCharging ? source.timeToFullCharge : source.timeToEmpty;
        if (minutes && *minutes >= 0) {
            state.minutesRemaining = minutes;
        }
        return state;
    }
    return std::nullopt;
}

} // namespace orlavo
