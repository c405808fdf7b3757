/*
 * Turns the kernel's power-supply folder into battery descriptions. Each supply's small attribute
 * files are read as trimmed text or as whole integers, and an unreadable file counts as absent.
 * Supplies are visited in path order. Line-power supplies only record whether an adapter exists
 * and is online, which is applied to every battery after all supplies are seen.
 */
#include "platform/PowerSupplyFolder.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace orlavo::PowerSupplyFolder {

namespace {

// Attribute files hold one short line; anything larger is not an attribute.
constexpr std::size_t kAttributeLimit = 4096;

std::optional<std::string> attribute(const std::filesystem::path& supply, const char* name) {
    Files::ReadResult result = Files::read(supply / name, kAttributeLimit);
    if (result.status != Files::ReadStatus::ok) {
        return std::nullopt;
    }
    std::string& text = result.bytes;
    // Strips the trailing newline the kernel writes, and spaces, so "Battery\n" compares equal to
    // "Battery".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::optional<std::int64_t> integerAttribute(const std::filesystem::path& supply, const char* name) {
    const auto text = attribute(supply, name);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // The whole text must be a number: "42" gives 42, but "42 mW" or "x" give nullopt.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

bool isLinePower(const std::string& type) {
    return type == "Mains" || type.starts_with("USB");
}

// Energy in µWh is the finest measure, then charge in µAh, then the firmware's own percent.
void readCapacity(const std::filesystem::path& supply, PowerSourceDescription& description) {
    const std::pair<const char*, const char*> pairs[] = {{"energy_now", "energy_full"},
                                                         {"charge_now", "charge_full"}};
    for (const auto& [now, full] : pairs) {
        const auto current = integerAttribute(supply, now);
        const auto max = integerAttribute(supply, full);
        // A pair counts only when its full value is at least 1; otherwise the next pair, then the
        // percentage, is tried.
        if (current && max && *max >= 1) {
            description.currentCapacity = static_cast<double>(*current);
            description.maxCapacity = static_cast<double>(*max);
            return;
        }
    }
    // Falls back to the percentage on a scale of 100, e.g. capacity 73 gives 73 of 100.
    if (const auto percent = integerAttribute(supply, "capacity")) {
        description.currentCapacity = static_cast<double>(*percent);
        description.maxCapacity = 100;
    }
}

std::optional<std::int64_t> minutesAttribute(const std::filesystem::path& supply, const char* name) {
    const auto seconds = integerAttribute(supply, name);
    if (!seconds) {
        return std::nullopt;
    }
    // Kernel times are in seconds and become whole minutes, e.g. 5400 gives 90 and 59 gives 0; a
    // negative reading becomes -1.
    return *seconds < 0 ? -1 : *seconds / 60;
}

} // namespace

std::vector<PowerSourceDescription> read(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> supplies;
    std::error_code error;
    // A missing or unreadable root stops the loop with an error, giving no supplies and an empty
    // result.
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        supplies.push_back(it->path());
    }
    std::sort(supplies.begin(), supplies.end());

    std::vector<PowerSourceDescription> batteries;
    bool anyLinePower = false;
    bool lineOnline = false;
    for (const std::filesystem::path& supply : supplies) {
        const auto type = attribute(supply, "type");
        // A supply without a type file cannot be classed, so it is skipped.
        if (!type || attribute(supply, "scope") == "Device") {
            continue;
        }
        if (isLinePower(*type)) {
            anyLinePower = true;
            // Any one online adapter makes every battery count as on AC power.
            lineOnline = lineOnline || integerAttribute(supply, "online") == 1;
            continue;
        }
        // A missing present file gives nullopt, which is not 0, so such a battery is kept.
        if (*type != "Battery" || integerAttribute(supply, "present") == 0) {
            continue;
        }
        PowerSourceDescription battery;
        battery.type = PowerSourceDescription::internalBattery;
        readCapacity(supply, battery);
        if (const auto status = attribute(supply, "status")) {
            battery.isCharging = *status == "Charging";
        }
        battery.timeToFullCharge = minutesAttribute(supply, "time_to_full_now");
        battery.timeToEmpty = minutesAttribute(supply, "time_to_empty_now");
        batteries.push_back(std::move(battery));
    }
    if (anyLinePower) {
        for (PowerSourceDescription& battery : batteries) {
            battery.powerSourceState = std::string(lineOnline ? PowerSourceDescription::acPower
                                                              : PowerSourceDescription::batteryPower);
        }
    }
    return batteries;
}

} // namespace orlavo::PowerSupplyFolder
