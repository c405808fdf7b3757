#pragma once

#include <filesystem>
#include <vector>

#include "core/BatteryState.h"

namespace orlavo::PowerSupplyFolder {

inline const std::filesystem::path kSystemRoot = "/sys/class/power_supply";

// The kernel's power supplies as power-source descriptions, in name order: the machine's own
// batteries as internal batteries, with the adapter's state from its mains and USB supplies.
// Peripherals' batteries (scope "Device") and absent batteries are left out.
std::vector<PowerSourceDescription> read(const std::filesystem::path& root = kSystemRoot);

} // namespace orlavo::PowerSupplyFolder
