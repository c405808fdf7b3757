#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/BatteryState.h"

namespace orlavo {

class PowerSources;

// Keeps its owner told of the internal battery: one reading at creation, reported before
// creation returns, then one after every power-source change. Reports (nothing on a machine
// without a battery) always arrive on the main thread.
class BatteryMonitor {
  public:
    using OnChange = std::function<void(std::optional<BatteryState>)>;

    virtual ~BatteryMonitor() = default;

    // The last reading.
    virtual std::optional<BatteryState> state() const = 0;
    // Whether the readings come from polling (the kernel's folder) rather than power events.
    virtual bool polled() const { return false; }

    static std::unique_ptr<BatteryMonitor> create(OnChange onChange);
    static std::unique_ptr<BatteryMonitor> create(std::unique_ptr<PowerSources> sources, OnChange onChange);
};

} // namespace orlavo
