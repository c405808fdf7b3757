/*
 * Tests how NowPlayingStripContent turns a NowPlaying track into strip text, artwork and three
 * transport buttons, and how send routes a transport command through a monitor. It also checks
 * MoveNoticeContent's fixed wording, symbol, tint and height. RecordingMonitor stands in for a
 * real monitor by storing each command and bundle ID pair it receives.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "panel/MoveNoticeContent.h"
#include "panel/NowPlayingStripContent.h"

using namespace orlavo;

namespace {

// Only the playing flag varies, so title, subtitle and accessible name expectations stay the same
// across every case.
NowPlaying track(bool playing) {
    return NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Blue in Green", "Miles Davis", playing};
}

// start and stop do nothing, so commands are only recorded and never reach a player.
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

TEST(NowPlayingStripContent, PlayingAndPaused) {
    // The rows show that symbolEffect is true only when playing with reduceMotion off, while the
    // middle button's symbol and label depend on playing alone.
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
        // Both flags are streamed so a failure names its row.
        EXPECT_EQ(strip.symbolEffect, c.effect) << c.playing << c.reduceMotion;
        EXPECT_EQ(strip.title, "Blue in Green");
        EXPECT_EQ(strip.subtitle, "Miles Davis · Spotify");
        EXPECT_EQ(strip.accessibleName, "Now playing Blue in Green by Miles Davis in Spotify");
        EXPECT_EQ(strip.buttons[0],
                  (TransportButtonContent{"backward.fill", "Previous track", "previous track"}));
        EXPECT_EQ(strip.buttons[1], (TransportButtonContent{c.playSymbol, c.playLabel, "playpause"}));
        EXPECT_EQ(strip.buttons[2], (TransportButtonContent{"forward.fill", "Next track", "next track"}));
    }
    EXPECT_EQ(NowPlayingStripContent::kHeight, 56);
}

TEST(NowPlayingStripContent, TransportGoesToTheCurrentTracksPlayerOnly) {
    RecordingMonitor monitor;
    NowPlaying current = track(false);
    // The changed bundle ID shows that send uses the current track's player.
    current.bundleID = "org.mpris.MediaPlayer2.rhythmbox";
    NowPlayingStripContent::send(&monitor, current, "playpause");
    // A missing track and a null monitor must both send nothing, so exactly one command is
    // recorded.
    NowPlayingStripContent::send(&monitor, std::nullopt, "next track");
    NowPlayingStripContent::send(nullptr, current, "next track");
    ASSERT_EQ(monitor.sent.size(), 1U);
    EXPECT_EQ(monitor.sent[0].first, "playpause");
    EXPECT_EQ(monitor.sent[0].second, "org.mpris.MediaPlayer2.rhythmbox");
}

TEST(MoveNoticeContent, LinuxWordingAndSize) {
    const MoveNoticeContent notice;
    EXPECT_EQ(notice.text, "Install Orlavo or extract its AppImage, then open it from there.");
    EXPECT_EQ(notice.symbol, "arrow.down.app.fill");
    EXPECT_EQ(notice.tint, ColorRole::blue);
    EXPECT_EQ(MoveNoticeContent::kHeight, 36);
}
