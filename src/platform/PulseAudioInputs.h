#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/AudioInputs.h"

namespace orlavo {

// Audio inputs through the PulseAudio client library, which PipeWire's pulse server speaks too.
// The library runs its own thread; each call waits for its answer at most the timeout, and
// callbacks are handed to the thread that created this object. Without a server, or after losing
// it, the connection is retried every retryInterval; losing and regaining it count as changes of
// the default input.
class PulseAudioInputs final : public AudioInputs {
  public:
    static constexpr std::chrono::milliseconds kTimeout{500};
    static constexpr std::chrono::milliseconds kRetryInterval{5000};

    // server: a server address such as "unix:/run/user/1000/pulse/native"; empty for the
    // library's usual choice. A server is never started.
    explicit PulseAudioInputs(const std::string& server = {}, std::chrono::milliseconds timeout = kTimeout,
                              std::chrono::milliseconds retryInterval = kRetryInterval);
    ~PulseAudioInputs() override;
    PulseAudioInputs(const PulseAudioInputs&) = delete;
    PulseAudioInputs& operator=(const PulseAudioInputs&) = delete;

    // Whether the server accepted the connection.
    bool connected() const;

    std::string defaultInput() override;
    std::optional<bool> isRunning(const std::string& input) override;
    void watchDefault(std::function<void()> changed) override;
    void watchRunning(const std::string& input, std::function<void()> changed) override;
    void unwatchRunning(const std::string& input) override;

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace orlavo
