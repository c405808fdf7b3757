/*
 * Builds the now-playing strip from a track: the title, the artist and player, and the previous,
 * play/pause and next buttons, whose third field is a command string. send forwards such a command
 * to the monitor with the current track's bundle ID.
 */
#include "panel/NowPlayingStripContent.h"

namespace orlavo {

NowPlayingStripContent NowPlayingStripContent::build(const NowPlaying& track, bool reduceMotion) {
    NowPlayingStripContent strip;
    strip.artworkSymbol = track.playing ? "waveform" : "music.note";
    strip.symbolEffect = track.playing && !reduceMotion;
    strip.title = track.title;
    strip.subtitle = track.artist + " · " + track.player;
    strip.accessibleName = "Now playing " + track.title + " by " + track.artist + " in " + track.player;
    strip.buttons = {{
        {"backward.fill", "Previous track", "previous track"},
        {track.playing ? "pause.fill" : "play.fill", track.playing ? "Pause" : "Play", "playpause"},
        {"forward.fill", "Next track", "next track"},
    }};
    return strip;
}

void NowPlayingStripContent::send(NowPlayingMonitor* monitor, const std::optional<NowPlaying>& current,
                                  std::string_view command) {
    // With no track or no monitor, the command is dropped and nothing happens.
    if (!current || monitor == nullptr) {
        return;
    }
    monitor->command(command, current->bundleID);
}

} // namespace orlavo
