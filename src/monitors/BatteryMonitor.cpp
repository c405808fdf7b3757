/*
 * Adapts a PowerSources object into a BatteryMonitor. The constructor takes and reports a first
 * reading, then asks the sources to watch for changes. Each change notice queues a fresh reading
 * onto the thread of a private QObject, where it is read and reported.
 */
#include "monitors/BatteryMonitor.h"

#include <QObject>

#include "platform/PowerSources.h"

namespace orlavo {

namespace {

class PowerSourceBatteryMonitor final : public BatteryMonitor {
  public:
    PowerSourceBatteryMonitor(std::unique_ptr<PowerSources> sources, OnChange onChange)
        : sources_(std::move(sources)), onChange_(std::move(onChange)) {
        // Reported before watch is set up, so the owner sees this reading first.
        state_ = BatteryReader::read(sources_->read());
        onChange_(state_);
        // Without notifications the first reading stands.
        sources_->watch([this] {
            // Read in a task of its own on the main thread; the context drops it with the monitor.
            QMetaObject::invokeMethod(
                &context_, [this] { reread(); }, Qt::QueuedConnection);
        });
    }

    std::optional<BatteryState> state() const override { return state_; }
    // Whether readings are polled is left entirely to the power sources.
    bool polled() const override { return sources_->polled(); }

  private:
    void reread() {
        state_ = BatteryReader::read(sources_->read());
        onChange_(state_);
    }

    QObject context_;
    std::unique_ptr<PowerSources> sources_;
    OnChange onChange_;
    std::optional<BatteryState> state_;
};

} // namespace

std::unique_ptr<BatteryMonitor> BatteryMonitor::create(OnChange onChange) {
    return create(systemPowerSources(), std::move(onChange));
}

std::unique_ptr<BatteryMonitor> BatteryMonitor::create(std::unique_ptr<PowerSources> sources,
                                                       OnChange onChange) {
    return std::make_unique<PowerSourceBatteryMonitor>(std::move(sources), std::move(onChange));
}

} // namespace orlavo
