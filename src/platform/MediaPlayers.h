#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orlavo {

// The music players on the session bus (MPRIS). Blocking calls, each bounded by a short timeout;
// callers keep them off the main thread.
class MediaPlayers {
  public:
    enum class Command { playPause, next, previous };

    struct Status {
        std::string title;
        // Several artists are joined with ", ".
        std::string artist;
        // "Playing", "Paused" or "Stopped" as the player says it.
        std::string playbackStatus;

        friend bool operator==(const Status&, const Status&) = default;
    };

    virtual ~MediaPlayers() = default;

    // The bus names of the running players; nothing when the bus can't be asked.
    virtual std::optional<std::vector<std::string>> runningNames() = 0;
    // Nothing when the player doesn't answer or answers with the wrong types.
    virtual std::optional<Status> status(const std::string& busName) = 0;
    virtual void send(const std::string& busName, Command command) = 0;
};

} // namespace orlavo
