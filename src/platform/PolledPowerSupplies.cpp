/*
 * Reads battery state from a power-supply folder and, once watch is called, rereads it on a
 * QTimer. The callback runs only when the new reading differs from the one kept in last_. read
 * also refreshes last_, so a change read has already seen is not announced again.
 * systemPowerSources picks UPower when it answers on the system bus.
 */
#include "platform/PolledPowerSupplies.h"

#include <QDBusConnection>
#include <QTimer>

#include "platform/UPowerSources.h"

namespace orlavo {

PolledPowerSupplies::PolledPowerSupplies(std::filesystem::path root, std::chrono::milliseconds interval)
    : root_(std::move(root)), interval_(interval) {}

PolledPowerSupplies::~PolledPowerSupplies() = default;

std::vector<PowerSourceDescription> PolledPowerSupplies::read() {
    last_ = PowerSupplyFolder::read(root_);
    return last_;
}

bool PolledPowerSupplies::watch(std::function<void()> changed) {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(interval_);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this, changed = std::move(changed)] {
        auto current = PowerSupplyFolder::read(root_);
        if (current != last_) {
            last_ = std::move(current);
            changed();
        }
    });
    timer_->start();
    return true;
}

std::unique_ptr<PowerSources> systemPowerSources() {
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        auto upower = std::make_unique<UPowerSources>(bus);
        if (upower->answers()) {
            return upower;
        }
    }
    return std::make_unique<PolledPowerSupplies>();
}

} // namespace orlavo
