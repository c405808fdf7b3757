#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlavo {

// One reading of the internal battery.
struct BatteryState {
    int percent = 0;
    bool isCharging = false;
    bool onACPower = false;
    // Until empty, or until full while charging, as the power source estimates it.
    std::optional<std::int64_t> minutesRemaining;

    // Low is about running out: on the adapter it never is, charging or not.
    bool isLow() const;
    // "45m", "2h 5m", or nothing under a minute.
    std::optional<std::string> remainingText() const;

    friend bool operator==(const BatteryState&, const BatteryState&) = default;
};

// One power source as the system describes it; each backend fills what it knows.
struct PowerSourceDescription {
    static constexpr std::string_view internalBattery = "InternalBattery";
    static constexpr std::string_view acPower = "AC Power";
    static constexpr std::string_view batteryPower = "Battery Power";

    std::string type;
    std::optional<double> currentCapacity;
    std::optional<double> maxCapacity;
    std::optional<bool> isCharging;
    std::optional<std::string> powerSourceState;
    // Minutes; negative while the system is still estimating.
    std::optional<std::int64_t> timeToFullCharge;
    std::optional<std::int64_t> timeToEmpty;

    friend bool operator==(const PowerSourceDescription&, const PowerSourceDescription&) = default;
};

namespace BatteryReader {
// The first internal battery with usable capacities, in list order; nothing when there is none.
std::optional<BatteryState> read(const std::vector<PowerSourceDescription>& sources);
} // namespace BatteryReader

} // namespace orlavo
