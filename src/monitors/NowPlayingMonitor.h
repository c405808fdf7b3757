#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlavo {

class MediaPlayers;

struct NowPlaying {
    // "Music" or "Spotify".
    std::string player;
    // The player's bus name, which addresses its commands.
    std::string bundleID;
    // Never empty.
    std::string title;
    std::string artist;
    // False while paused.
    bool playing = false;

    friend bool operator==(const NowPlaying&, const NowPlaying&) = default;
};

// Asks the music players what they play, every 5 seconds on a thread of its own while started,
// and sends the panel's transport commands. Polls report on that thread; stop reports nothing on
// the caller's thread, and no poll started before a stop reports after it. onChange must hand its
// value on rather than call back into the monitor.
class NowPlayingMonitor {
  public:
    using OnChange = std::function<void(std::optional<NowPlaying>)>;

    struct Player {
        // The player's bus name; a running copy may add ".instance" and a number to it.
        std::string bundleID;
        std::string name;
    };
    // Asked in this order; the first playing or paused track is reported.
    static const std::vector<Player> players;

    virtual ~NowPlayingMonitor() = default;

    // Stops, then polls at once and every 5 seconds.
    virtual void start() = 0;
    // Stops polling and reports nothing.
    virtual void stop() = 0;
    // command: "playpause", "next track" or "previous track"; anything else, or a bundle ID
    // that is not one of the players, sends nothing. A poll follows either way.
    virtual void command(std::string_view command, std::string_view bundleID) = 0;

    // The table row a running bus name belongs to, if any.
    static const Player* playerFor(std::string_view busName);

    static std::unique_ptr<NowPlayingMonitor> create(OnChange onChange);
    static constexpr std::chrono::milliseconds kPollInterval{5000};
    static std::unique_ptr<NowPlayingMonitor> create(std::unique_ptr<MediaPlayers> mediaPlayers,
                                                     OnChange onChange,
                                                     std::chrono::milliseconds interval = kPollInterval);
};

} // namespace orlavo
