#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orlavo {

// The system's audio inputs: which one is the default and whether anything records from it.
// Called on the main thread, and answered at once from what the system last told; callbacks
// arrive there too, for as long as this object lives.
class AudioInputs {
  public:
    virtual ~AudioInputs() = default;

    // The default input's name; empty when there is none or it isn't known.
    virtual std::string defaultInput() = 0;
    // Whether any program records from the input; nothing when it isn't known.
    virtual std::optional<bool> isRunning(const std::string& input) = 0;
    // Calls changed whenever the default input changes.
    virtual void watchDefault(std::function<void()> changed) = 0;
    // Calls changed whenever what isRunning says of the input changes; replaces an earlier watch.
    virtual void watchRunning(const std::string& input, std::function<void()> changed) = 0;
    virtual void unwatchRunning(const std::string& input) = 0;
};

} // namespace orlavo
