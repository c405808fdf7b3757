/*
 * Follows the default audio input. attach moves the running-state watch to whatever input is now
 * default and reads it at once. The default-input watch calls attach again on every change.
 */
#include "monitors/MicMonitor.h"

#include <string>

#include "platform/PulseAudioInputs.h"

namespace orlavo {

namespace {

class AudioInputMicMonitor final : public MicMonitor {
  public:
    AudioInputMicMonitor(std::unique_ptr<AudioInputs> inputs, OnChange onChange)
        : inputs_(std::move(inputs)), onChange_(std::move(onChange)) {
        inputs_->watchDefault([this] { attach(); });
        // This attach inside the constructor produces the report made during creation.
        attach();
    }

  private:
    void attach() {
        // The old device's watch is removed first, so only the current default can trigger reads.
        if (!device_.empty()) {
            inputs_->unwatchRunning(device_);
        }
        device_ = inputs_->defaultInput();
        if (device_.empty()) {
            onChange_(false);
            return;
        }
        inputs_->watchRunning(device_, [this] { read(); });
        read();
    }

    void read() {
        if (device_.empty()) {
            return;
        }
        // An unknown running state reports nothing rather than false.
        if (const auto running = inputs_->isRunning(device_)) {
            onChange_(*running);
        }
    }

    std::unique_ptr<AudioInputs> inputs_;
    OnChange onChange_;
    // The default input being watched; empty for none.
    std::string device_;
};

} // namespace

std::unique_ptr<MicMonitor> MicMonitor::create(OnChange onChange) {
    return create(std::make_unique<PulseAudioInputs>(), std::move(onChange));
}

std::unique_ptr<MicMonitor> MicMonitor::create(std::unique_ptr<AudioInputs> inputs, OnChange onChange) {
    return std::make_unique<AudioInputMicMonitor>(std::move(inputs), std::move(onChange));
}

} // namespace orlavo
