#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/AudioInputs.h"

namespace orlavo {

// Audio inputs through the PulseAudio client library, which PipeWire's pulse server speaks too.
// The library runs its own thread, which asks the server and follows its events; the answers
// are handed to the thread that created this object, and every call answers from them at once,
// so nothing waits on the server. Until the server has answered there is no default input.
// Without a server, or after losing it, the connection is retried every retryInterval; losing it
// counts as a change of the default input, to none.
class PulseAudioInputs final : public AudioInputs {
  public:
    static constexpr std::chrono::milliseconds kRetryInterval{5000};

    // server: a server address such as "unix:/run/user/1000/pulse/native"; empty for the
    // library's usual choice. A server is never started.
    explicit PulseAudioInputs(const std::string& server = {},
                              std::chrono::milliseconds retryInterval = kRetryInterval);
    ~PulseAudioInputs() override;
    PulseAudioInputs(const PulseAudioInputs&) = delete;
    PulseAudioInputs& operator=(const PulseAudioInputs&) = delete;

    // Whether the server has accepted the connection.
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
