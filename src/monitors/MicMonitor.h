#pragma once

#include <functional>
#include <memory>

namespace orlavo {

class AudioInputs;

// Whether any program records from the default audio input. Reports once from inside creation
// on the creating thread, then on the main thread whenever the default input or its state
// changes; with no input at all it reports false. A failed read reports nothing.
class MicMonitor {
  public:
    using OnChange = std::function<void(bool)>;

    virtual ~MicMonitor() = default;

    static std::unique_ptr<MicMonitor> create(OnChange onChange);
    static std::unique_ptr<MicMonitor> create(std::unique_ptr<AudioInputs> inputs, OnChange onChange);
};

} // namespace orlavo
