#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QVariantMap>

#include "platform/PowerSources.h"

namespace orlavo {

// UPower's devices as power sources: its system batteries (PowerSupply true) are internal
// batteries, its line-power devices give the adapter's state, and its times are read in whole
// minutes (0, which UPower uses for "unknown", as none). Values of the wrong D-Bus type are ignored.
std::vector<PowerSourceDescription> describeUPowerDevices(const std::vector<QVariantMap>& devices);

// UPower's devices, asked for once and then followed through its signals: a change of a device
// arrives with its new values, so nothing more is asked of UPower but a device that is new.
class UPowerSources final : public PowerSources {
  public:
    // The first read, with all its calls, takes at most the timeout; a later question about a
    // device not yet known gets as long, in the background.
    explicit UPowerSources(QDBusConnection bus, std::chrono::milliseconds timeout = kPowerSourceTimeout);
    ~UPowerSources() override;

    // Whether UPower answered its device list on this bus within the timeout; the next read then
    // gets only what is left of that timeout.
    bool answers();

    // The first read asks UPower and waits for it; later ones answer at once from what its
    // signals have told since.
    std::vector<PowerSourceDescription> read() override;
    // Calls changed when the battery shown may have changed: a change of that battery or of line
    // power, or a battery of the computer coming or going. The other devices (a mouse's battery, a
    // second battery) are kept up to date without calling it.
    bool watch(std::function<void()> changed) override;

  private:
    class Devices;
    std::chrono::milliseconds timeout_;
    std::optional<std::chrono::steady_clock::time_point> sharedDeadline_;
    std::unique_ptr<Devices> devices_;
};

} // namespace orlavo
