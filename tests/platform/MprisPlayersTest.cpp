/*
 * Tests MprisPlayers against fake media players on a private D-Bus session bus. Each test starts
 * its fake players first and then gives MprisPlayers a separate client connection, so the players
 * are already on the bus when it reads. The tests cover listing only MPRIS player names and
 * reading title, artists and playback status from player properties. They also cover refusing
 * answers of the wrong type and sending the three transport commands in order.
 */
#include <gtest/gtest.h>

#include "platform/MprisPlayers.h"
#include "support/FakeMediaPlayer.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

class MprisPlayersTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureCoreApplication();
        // The assert in SetUp ends the test before its body runs, so no fake player is made on a
        // bus that isn't there.
        ASSERT_TRUE(bus_.running()) << "dbus-daemon could not be started";
    }
    PrivateSessionBus bus_;
};

const QString kRhythmbox = QStringLiteral("org.mpris.MediaPlayer2.rhythmbox");

} // namespace

TEST_F(MprisPlayersTest, ListsOnlyPlayers) {
    FakeMediaPlayer rhythmbox(bus_, kRhythmbox);
    FakeMediaPlayer vlc(bus_, QStringLiteral("org.mpris.MediaPlayer2.vlc.instance4242"));
    // This service has its own connection and a name outside the MPRIS player prefix, so
    // runningNames must leave it out.
    bus_.connect(QStringLiteral("other")).registerService(QStringLiteral("org.example.NotAPlayer"));
    MprisPlayers players(bus_.connect(QStringLiteral("client")));
    auto names = players.runningNames();
    ASSERT_TRUE(names);
    // The bus gives names in no set order, so they are sorted before the comparison.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"org.mpris.MediaPlayer2.rhythmbox",
                                                "org.mpris.MediaPlayer2.vlc.instance4242"}));
}

TEST_F(MprisPlayersTest, ReadsTitleArtistsAndState) {
    FakeMediaPlayer player(bus_, kRhythmbox);
    MprisPlayers players(bus_.connect(QStringLiteral("client")));
    struct Case {
        const char* name;
        QString status;
        QString title;
        QVariant artist;
        MediaPlayers::Status expected;
    };
    // Status is listed as title, artists, playback status. Several artists are joined with a comma
    // and a space. A missing, empty or wrongly typed artist list gives an empty artist but still a
    // status.
    const Case cases[] = {
        {"one artist",
         "Playing",
         "Teardrop",
         QStringList{"Massive Attack"},
         {"Teardrop", "Massive Attack", "Playing"}},
        {"several artists",
         "Paused",
         "Under Pressure",
         QStringList{"Queen", "David Bowie"},
         {"Under Pressure", "Queen, David Bowie", "Paused"}},
        {"no artist", "Playing", "Untitled", QVariant(), {"Untitled", "", "Playing"}},
        {"empty artist list", "Playing", "Untitled", QStringList{}, {"Untitled", "", "Playing"}},
        // Artists must be a list of strings, as the player interface says.
        {"artist of the wrong type", "Playing", "Song", QVariant(7), {"Song", "", "Playing"}},
        {"artist as a bare string", "Playing", "Song", QStringLiteral("Someone"), {"Song", "", "Playing"}},
        {"stopped", "Stopped", "", QVariant(), {"", "", "Stopped"}},
    };
    for (const Case& c : cases) {
        // Every case reuses the one player, and play replaces what the case before set.
        player.play(c.status, c.title, c.artist);
        EXPECT_EQ(players.status(kRhythmbox.toStdString()), c.expected) << c.name;
    }
}

TEST_F(MprisPlayersTest, RejectsAnswersOfTheWrongType) {
    FakeMediaPlayer player(bus_, kRhythmbox);
    MprisPlayers players(bus_.connect(QStringLiteral("client")));
    const std::string name = kRhythmbox.toStdString();

    // A wrongly typed playback status gives no status at all. A wrongly typed title or metadata
    // only blanks those fields, as the two reads after this show.
    player.answerWithTheWrongType();
    EXPECT_FALSE(players.status(name));

    player.setProperties({{"PlaybackStatus", 1}, {"Metadata", QVariantMap{{"xesam:title", "Song"}}}});
    EXPECT_FALSE(players.status(name));

    // A title that is not a string counts as no title; metadata that is not a dictionary as none.
    player.setProperties({{"PlaybackStatus", "Playing"}, {"Metadata", QVariantMap{{"xesam:title", 5}}}});
    EXPECT_EQ(players.status(name), (MediaPlayers::Status{"", "", "Playing"}));
    player.setProperties({{"PlaybackStatus", "Playing"}, {"Metadata", QStringLiteral("Song")}});
    EXPECT_EQ(players.status(name), (MediaPlayers::Status{"", "", "Playing"}));

    // A name nobody owns on the bus reads as no status, not as an empty one.
    EXPECT_FALSE(players.status("org.mpris.MediaPlayer2.gone"));
}

TEST_F(MprisPlayersTest, SendsTheThreeTransportCommands) {
    FakeMediaPlayer player(bus_, kRhythmbox);
    player.play("Playing", "Song", QStringList{"Artist"});
    MprisPlayers players(bus_.connect(QStringLiteral("client")));
    const std::string name = kRhythmbox.toStdString();
    players.send(name, MediaPlayers::Command::playPause);
    players.send(name, MediaPlayers::Command::next);
    players.send(name, MediaPlayers::Command::previous);
    // The commands arrive in the order sent, as the MPRIS method names PlayPause, Next and
    // Previous.
    EXPECT_EQ(player.received(), (QStringList{"PlayPause", "Next", "Previous"}));
    // The call is answered before send returns, so a following read sees the new state.
    EXPECT_EQ(players.status(name)->playbackStatus, "Paused");
}
