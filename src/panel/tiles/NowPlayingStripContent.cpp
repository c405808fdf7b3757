/*
 * Turns a reported track into the strip's content, and routes transport clicks to the player of
 * the model's current track.
 */
#include "panel/tiles/NowPlayingStripContent.h"

#include "core/OutsideText.h"

namespace orlavo {

NowPlayingStripContent NowPlayingStripContent::build(const NowPlaying& track, bool reduceMotion) {
    NowPlayingStripContent strip;
    strip.artworkSymbol = track.playing ? "waveform" : "music.note";
    // There is no animation when the user asked for reduced motion, even while playing.
    strip.symbolEffect = track.playing && !reduceMotion;
    strip.title = OutsideText::isolated(track.title, OutsideText::kNameLength);
    // The artist and player names go through the same length limit as the title.
    const std::string artist = OutsideText::isolated(track.artist, OutsideText::kNameLength);
    const std::string player = OutsideText::isolated(track.player, OutsideText::kNameLength);
    strip.subtitle = artist + " · " + player;
    strip.accessibleName = "Now playing " + strip.title + " by " + artist + " in " + player;
    // Only the middle button differs between playing and paused, and its command is "playpause" in
    // both states, so a button built once keeps a valid command.
    strip.buttons = {{
        {"backward.fill", "Previous track", "previous track"},
        {track.playing ? "pause.fill" : "play.fill", track.playing ? "Pause" : "Play", "playpause"},
        {"forward.fill", "Next track", "next track"},
    }};
    return strip;
}

void NowPlayingStripContent::send(NowPlayingMonitor* monitor, const std::optional<NowPlaying>& current,
                                  std::string_view command) {
    // A click that arrives after the track is gone, or with no monitor, is dropped.
    if (!current || monitor == nullptr) {
        return;
    }
    monitor->command(command, current->bundleID);
}

} // namespace orlavo
