#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/BatteryState.h"

namespace orlavo {

// The system's power-source information, read and watched on the main thread.
class PowerSources {
  public:
    virtual ~PowerSources() = default;

    // Every power source the system lists, in its order; empty when it lists none or can't be read.
    // Only the first call may wait for a service, and only for a bounded time.
    virtual std::vector<PowerSourceDescription> read() = 0;
    // Calls changed on the main thread whenever what read gives may have changed, for as long as
    // this object lives; false when the system gives no notifications.
    virtual bool watch(std::function<void()> changed) = 0;
    // Whether changes are found by polling rather than announced by a service.
    virtual bool polled() const { return false; }
};

// The first read at start-up is bounded by this, whichever service answers.
inline constexpr std::chrono::milliseconds kPowerSourceTimeout{500};

// UPower on the system bus when it answers, else the kernel's power-supply folder polled.
std::unique_ptr<PowerSources> systemPowerSources();

} // namespace orlavo
