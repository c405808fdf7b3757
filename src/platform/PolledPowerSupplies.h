#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/PowerSources.h"
#include "platform/PowerSupplyFolder.h"

class QTimer;

namespace orlavo {

// The kernel's power-supply folder, for machines without UPower. The kernel sends no
// notifications a user process can wait on, so the folder is polled and a change is one whose
// reading differs from the last.
class PolledPowerSupplies final : public PowerSources {
  public:
    static constexpr std::chrono::milliseconds kPollInterval{60'000};

    explicit PolledPowerSupplies(std::filesystem::path root = PowerSupplyFolder::kSystemRoot,
                                 std::chrono::milliseconds interval = kPollInterval);
    ~PolledPowerSupplies() override;

    std::vector<PowerSourceDescription> read() override;
    bool watch(std::function<void()> changed) override;
    bool polled() const override { return true; }

  private:
    std::filesystem::path root_;
    std::chrono::milliseconds interval_;
    std::vector<PowerSourceDescription> last_;
    std::unique_ptr<QTimer> timer_;
};

} // namespace orlavo
