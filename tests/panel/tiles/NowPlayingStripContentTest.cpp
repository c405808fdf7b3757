/*
 * Checks how NowPlayingStripContent turns one track into the strip's texts, artwork symbol and
 * three transport buttons, how its send routes a transport command to a monitor, and the fixed
 * wording and height of MoveNoticeContent. The recording monitor keeps each command and bundle ID
 * it receives, in order, so a test can tell which calls reached the player.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "panel/tiles/MoveNoticeContent.h"
#include "panel/tiles/NowPlayingStripContent.h"

using namespace orlavo;

namespace {

// Every case shares this one track and differs only in whether it is playing.
NowPlaying track(bool playing) {
    return NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Blue in Green", "Miles Davis", playing};
}

// start and stop do nothing here; only command has an effect, appending to sent.
class RecordingMonitor final : public NowPlayingMonitor {
  public:
    void start() override {}
    void stop() override {}
    void command(std::string_view command, std::string_view bundleID) override {
        sent.emplace_back(command, bundleID);
    }
    std::vector<std::pair<std::string, std::string>> sent;
};

} // namespace

// The waveform artwork animates only while playing with motion allowed; a paused track shows the
// music note and a Play button instead of Pause.
TEST(NowPlayingStripContent, PlayingAndPaused) {
    const struct {
        bool playing;
        bool reduceMotion;
        const char* artwork;
        bool effect;
        const char* playSymbol;
        const char* playLabel;
    } cases[] = {
        {true, false, "waveform", true, "pause.fill", "Pause"},
        {true, true, "waveform", false, "pause.fill", "Pause"},
        {false, false, "music.note", false, "play.fill", "Play"},
        {false, true, "music.note", false, "play.fill", "Play"},
    };
    for (const auto& c : cases) {
        const NowPlayingStripContent strip = NowPlayingStripContent::build(track(c.playing), c.reduceMotion);
        EXPECT_EQ(strip.artworkSymbol, c.artwork);
        // The case's inputs are streamed so a failure names its row.
        EXPECT_EQ(strip.symbolEffect, c.effect) << c.playing << c.reduceMotion;
        // Each track text sits between U+2068 and U+2069, a first-strong isolate, so its direction
        // cannot spill into the surrounding words.
        EXPECT_EQ(strip.title, "\u2068Blue in Green\u2069");
        EXPECT_EQ(strip.subtitle, "\u2068Miles Davis\u2069 · \u2068Spotify\u2069");
        EXPECT_EQ(strip.accessibleName,
                  "Now playing \u2068Blue in Green\u2069 by \u2068Miles Davis\u2069 in \u2068Spotify\u2069");
        EXPECT_EQ(strip.buttons[0],
                  (TransportButtonContent{"backward.fill", "Previous track", "previous track"}));
        EXPECT_EQ(strip.buttons[1], (TransportButtonContent{c.playSymbol, c.playLabel, "playpause"}));
        EXPECT_EQ(strip.buttons[2], (TransportButtonContent{"forward.fill", "Next track", "next track"}));
    }
    EXPECT_EQ(NowPlayingStripContent::kHeight, 56);
}

// The texts lose embedded direction controls such as U+202E and U+2066 before isolation. Long
// texts are cut to 119 characters plus an ellipsis, for both a 1 MiB title and a 200-character
// artist. An empty artist leaves the subtitle starting with the separator and no isolate pair.
TEST(NowPlayingStripContent, TrackTextsAreIsolatedAndCapped) {
    const struct {
        const char* label;
        NowPlaying track;
        std::string title;
        std::string subtitle;
    } cases[] = {
        {"an override in the title stays inside it",
         {"\u202EVLC", "org.mpris.MediaPlayer2.vlc", "\u202Eeltit", "\u2066Artist", true},
         "\u2068eltit\u2069",
         "\u2068Artist\u2069 · \u2068VLC\u2069"},
        {"a megabyte title",
         {"Spotify", "org.mpris.MediaPlayer2.spotify", std::string(1 << 20, 't'), std::string(200, 'a'),
          true},
         "\u2068" + std::string(119, 't') + "\u2026\u2069",
         "\u2068" + std::string(119, 'a') + "\u2026\u2069 · \u2068Spotify\u2069"},
        {"no artist",
         {"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "", true},
         "\u2068Song\u2069",
         " · \u2068Spotify\u2069"},
    };
    for (const auto& c : cases) {
        const NowPlayingStripContent strip = NowPlayingStripContent::build(c.track, false);
        EXPECT_EQ(strip.title, c.title) << c.label;
        EXPECT_EQ(strip.subtitle, c.subtitle) << c.label;
    }
}

// Only the first call arrives: an absent track or a null monitor sends nothing. The command goes
// with the bundle ID of the track passed in, here changed to rhythmbox.
TEST(NowPlayingStripContent, TransportGoesToTheCurrentTracksPlayerOnly) {
    RecordingMonitor monitor;
    NowPlaying current = track(false);
    current.bundleID = "org.mpris.MediaPlayer2.rhythmbox";
    NowPlayingStripContent::send(&monitor, current, "playpause");
    NowPlayingStripContent::send(&monitor, std::nullopt, "next track");
    NowPlayingStripContent::send(nullptr, current, "next track");
    ASSERT_EQ(monitor.sent.size(), 1U);
    EXPECT_EQ(monitor.sent[0].first, "playpause");
    EXPECT_EQ(monitor.sent[0].second, "org.mpris.MediaPlayer2.rhythmbox");
}

// The notice's text, symbol, tint and height are constants, checked on a default-built value.
TEST(MoveNoticeContent, LinuxWordingAndSize) {
    const MoveNoticeContent notice;
    EXPECT_EQ(notice.text, "Install Orlavo or extract its AppImage, then open it from there.");
    EXPECT_EQ(notice.symbol, "arrow.down.app.fill");
    EXPECT_EQ(notice.tint, ColorRole::blue);
    EXPECT_EQ(MoveNoticeContent::kHeight, 36);
}
