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

class UPowerSources final : public PowerSources {
  public:
    // Every read, with all its calls, takes at most the timeout.
    explicit UPowerSources(QDBusConnection bus, std::chrono::milliseconds timeout = kPowerSourceTimeout);
    ~UPowerSources() override;

    // Whether UPower answered its device list on this bus within the timeout; the next read then
    // gets only what is left of that timeout.
    bool answers();

    std::vector<PowerSourceDescription> read() override;
    bool watch(std::function<void()> changed) override;

  private:
    class Signals;
    QDBusConnection bus_;
    std::chrono::milliseconds timeout_;
    std::optional<std::chrono::steady_clock::time_point> sharedDeadline_;
    std::unique_ptr<Signals> signals_;
};

} // namespace orlavo
