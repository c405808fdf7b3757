/*
 * Tests NowPlayingMonitor, which polls media players through a MediaPlayers interface and reports
 * the current track, or nullopt, through a callback. FakePlayers answers from a mutex-guarded
 * shared struct and logs every list, status and send call, so tests can check which players were
 * asked and in what order. Reports records each value together with the thread that delivered it.
 * The tests cover the player-name table and which playing or paused track wins. They also check
 * that start reports nullopt on the caller before polling on another thread, that stop silences a
 * poll still running, and that commands are filtered and then followed by a poll. A last test runs
 * MprisPlayers against fake players on a private session bus.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include <QElapsedTimer>

#include "monitors/NowPlayingMonitor.h"
#include "platform/MprisPlayers.h"
#include "support/FakeMediaPlayer.h"

using namespace orlavo;
using namespace orlavo::test;
using namespace std::chrono_literals;

namespace {

// Players as the bus would list them, answering from any thread.
class FakePlayers final : public MediaPlayers {
  public:
    // The monitor polls on its own thread while the test reads and changes this state, so every
    // access takes `mutex`.
    struct Shared {
        std::mutex mutex;
        // An empty list means the bus answered and nothing runs; resetting it to nullopt stands
        // for a bus that cannot be read.
        std::optional<std::vector<std::string>> names = std::vector<std::string>{};
        std::map<std::string, Status> statuses;
        // Every call in order: "list", "status <name>", "send <name> <command>".
        std::vector<std::string> calls;
        // How long runningNames sleeps, which lets a test stop the monitor while a poll is in
        // progress.
        std::chrono::milliseconds delay{0};
    };

    explicit FakePlayers(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    // "list" is logged before the sleep, so a test can see that a poll has begun. The sleep
    // happens outside the lock, so the test can still read the log while the poll stalls.
    std::optional<std::vector<std::string>> runningNames() override {
        std::chrono::milliseconds delay;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->calls.push_back("list");
            delay = shared_->delay;
        }
        std::this_thread::sleep_for(delay);
        std::lock_guard lock(shared_->mutex);
        return shared_->names;
    }
    // A name without an entry gives nullopt, standing for a player that does not answer.
    std::optional<Status> status(const std::string& name) override {
        std::lock_guard lock(shared_->mutex);
        shared_->calls.push_back("status " + name);
        const auto found = shared_->statuses.find(name);
        return found == shared_->statuses.end() ? std::nullopt : std::optional(found->second);
    }
    void send(const std::string& name, Command command) override {
        std::lock_guard lock(shared_->mutex);
        // Indexed by the command's integer value, so the order here must match the Command
        // enumerators.
        const char* names[] = {"playPause", "next", "previous"};
        shared_->calls.push_back("send " + name + " " + names[static_cast<int>(command)]);
    }

  private:
    std::shared_ptr<Shared> shared_;
};

const std::string kRhythmbox = "org.mpris.MediaPlayer2.rhythmbox";
const std::string kElisa = "org.mpris.MediaPlayer2.elisa";
const std::string kSpotify = "org.mpris.MediaPlayer2.spotify";

// Collects reports from any thread under a mutex, keeping beside each value the id of the thread
// that delivered it.
class Reports {
  public:
    // Captures `this`, so a Reports must outlive every monitor given this callback.
    NowPlayingMonitor::OnChange callback() {
        return [this](std::optional<NowPlaying> value) {
            std::lock_guard lock(mutex_);
            values_.push_back(std::move(value));
            threads_.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::optional<NowPlaying>> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return values_.size();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        values_.clear();
        threads_.clear();
    }
    std::thread::id thread(std::size_t index) {
        std::lock_guard lock(mutex_);
        // at() throws std::out_of_range for an index past the reports.
        return threads_.at(index);
    }

  private:
    std::mutex mutex_;
    std::vector<std::optional<NowPlaying>> values_;
    std::vector<std::thread::id> threads_;
};

class NowPlayingMonitorTest : public testing::Test {
  protected:
    void SetUp() override { ensureCoreApplication(); }

    // By default no tick comes during a test, however slowly it runs: only starts and commands poll.
    std::unique_ptr<NowPlayingMonitor> monitor(std::chrono::milliseconds interval = 24h) {
        // Each call wraps a new FakePlayers around the same shared state, so earlier calls stay in
        // the log.
        return NowPlayingMonitor::create(std::make_unique<FakePlayers>(shared_), reports_.callback(),
                                         interval);
    }
    void set(std::vector<std::string> names, std::map<std::string, MediaPlayers::Status> statuses) {
        std::lock_guard lock(shared_->mutex);
        shared_->names = std::move(names);
        shared_->statuses = std::move(statuses);
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(shared_->mutex);
        return shared_->calls;
    }
    // The first poll's result after a start, which itself first reports nothing.
    std::optional<NowPlaying> firstPoll() {
        // The monitor is destroyed on return, so each call starts from scratch; the two reports
        // awaited are start's nullopt and the first poll.
        auto m = monitor();
        m->start();
        EXPECT_TRUE(spinUntil([&] { return reports_.size() == 2; }));
        return reports_.values().back();
    }

    std::shared_ptr<FakePlayers::Shared> shared_ = std::make_shared<FakePlayers::Shared>();
    Reports reports_;
};

} // namespace

TEST(NowPlayingPlayers, MatchesNamesWithOrWithoutAnInstanceSuffix) {
    struct Case {
        std::string name;
        const char* expected;
    };
    const Case cases[] = {
        {"org.mpris.MediaPlayer2.spotify", "Spotify"},
        {"org.mpris.MediaPlayer2.rhythmbox", "Music"},
        {"org.mpris.MediaPlayer2.rhythmbox.instance4242", "Music"},
        {"org.mpris.MediaPlayer2.spotify.instance1", "Spotify"},
        {"org.mpris.MediaPlayer2.spotify.instance", nullptr},
        {"org.mpris.MediaPlayer2.spotify.instance12x", nullptr},
        {"org.mpris.MediaPlayer2.spotifyd", nullptr},
        {"org.mpris.MediaPlayer2.spotify.other", nullptr},
        {"org.mpris.MediaPlayer2.Spotify", nullptr},
        {"org.mpris.MediaPlayer2.vlc", nullptr},
        {"com.spotify.client", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // Gives a pointer into `players` for an exact name or one ending in ".instance" plus
        // digits. Matching is case-sensitive, and anything else gives null.
        const auto* player = NowPlayingMonitor::playerFor(c.name);
        EXPECT_EQ(player ? player->name : "(none)", c.expected ? c.expected : "(none)") << c.name;
    }
    // Music players are asked before Spotify.
    EXPECT_EQ(NowPlayingMonitor::players.back().name, "Spotify");
}

TEST_F(NowPlayingMonitorTest, ReportsTheFirstPlayingOrPausedTrack) {
    struct Case {
        const char* name;
        std::vector<std::string> running;
        std::map<std::string, MediaPlayers::Status> statuses;
        std::optional<NowPlaying> expected;
    };
    // The table's order decides, not the bus's: Spotify is listed first in the first case, yet
    // Music wins. A stopped player is passed over, a paused one reports playing false, and an
    // unknown status such as "Buffering" reports nothing.
    const Case cases[] = {
        {"Music and Spotify both playing",
         {kSpotify, kRhythmbox},
         {{kSpotify, {"Song S", "Artist S", "Playing"}}, {kRhythmbox, {"Song M", "Artist M", "Playing"}}},
         NowPlaying{"Music", kRhythmbox, "Song M", "Artist M", true}},
        {"Music stopped, Spotify paused",
         {kRhythmbox, kSpotify},
         {{kRhythmbox, {"", "", "Stopped"}}, {kSpotify, {"Song S", "Artist S", "Paused"}}},
         NowPlaying{"Spotify", kSpotify, "Song S", "Artist S", false}},
        {"track without an artist",
         {kSpotify},
         {{kSpotify, {"Song S", "", "Playing"}}},
         NowPlaying{"Spotify", kSpotify, "Song S", "", true}},
        {"no title: the next player is asked",
         {kRhythmbox, kSpotify},
         {{kRhythmbox, {"", "Artist M", "Playing"}}, {kSpotify, {"Song S", "", "Paused"}}},
         NowPlaying{"Spotify", kSpotify, "Song S", "", false}},
        {"a player that doesn't answer is skipped",
         {kRhythmbox, kSpotify},
         {{kSpotify, {"Song S", "", "Playing"}}},
         NowPlaying{"Spotify", kSpotify, "Song S", "", true}},
        {"a running copy with an instance number",
         {kElisa + ".instance77"},
         {{kElisa + ".instance77", {"Song E", "A, B", "Playing"}}},
         NowPlaying{"Music", kElisa + ".instance77", "Song E", "A, B", true}},
        {"players not in the table are not asked",
         {"org.mpris.MediaPlayer2.vlc"},
         {{"org.mpris.MediaPlayer2.vlc", {"Video", "", "Playing"}}},
         std::nullopt},
        {"unknown playback status", {kSpotify}, {{kSpotify, {"Song S", "", "Buffering"}}}, std::nullopt},
        {"nothing running", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        set(c.running, c.statuses);
        EXPECT_EQ(firstPoll(), c.expected) << c.name;
        // Cleared so the next firstPoll's wait for exactly two reports counts from zero.
        reports_.clear();
    }
}

TEST_F(NowPlayingMonitorTest, StartReportsNothingOnTheCallerThenPollsOffIt) {
    set({kSpotify}, {{kSpotify, {"Song", "Artist", "Playing"}}});
    auto m = monitor(40ms);
    m->start();
    // At least one, since the polling thread may already have added its report.
    ASSERT_GE(reports_.size(), 1U);
    EXPECT_EQ(reports_.values()[0], std::nullopt);
    EXPECT_EQ(reports_.thread(0), std::this_thread::get_id());
    // Polls repeat with the interval, on the monitor's own thread.
    ASSERT_TRUE(spinUntil([&] { return reports_.size() >= 4; }));
    // The optional holds a track.
    EXPECT_TRUE(reports_.values()[1]);
    EXPECT_NE(reports_.thread(1), std::this_thread::get_id());
}

TEST_F(NowPlayingMonitorTest, StartingTwiceKeepsOneTimer) {
    set({}, {});
    // Each poll lists the players once, so the count of "list" calls counts polls.
    const auto lists = [this] {
        const auto sequence = calls();
        return std::count(sequence.begin(), sequence.end(), "list");
    };
    QElapsedTimer clock;
    clock.start();
    auto m = monitor(100ms);
    m->start();
    m->start();
    ASSERT_TRUE(spinUntil([&] { return lists() >= 12; }));
    // One timer ticks at most once in 95 ms (a coarse timer may come 5 % early), after the two starts'
    // first polls; two timers would tick twice as often. A busy machine only delays ticks.
    const qint64 elapsed = clock.elapsed();
    // For example, after 1000 ms one timer allows at most 2 + 1 + 10 = 13 polls, while two timers
    // would give about 20.
    EXPECT_LE(lists(), 2 + 1 + elapsed / 95) << "in " << elapsed << " ms";
}

TEST_F(NowPlayingMonitorTest, StopReportsNothingAndNoEarlierPollReportsAfterIt) {
    set({kSpotify}, {{kSpotify, {"Song", "Artist", "Playing"}}});
    // The first poll then sits in runningNames long enough for stop to run during it.
    shared_->delay = 200ms;
    auto m = monitor(30ms);
    m->start();
    // Wait until the first poll is under way, then stop while it runs.
    ASSERT_TRUE(spinUntil([&] { return !calls().empty(); }));
    // Stop reports nullopt at once, on the caller's thread.
    m->stop();
    const auto atStop = reports_.size();
    EXPECT_EQ(reports_.values().back(), std::nullopt);
    EXPECT_EQ(reports_.thread(atStop - 1), std::this_thread::get_id());
    // The poll has read the player; nothing reported within 200 ms after.
    ASSERT_TRUE(spinUntil([&] { return calls().size() >= 2; }));
    spinFor(200);
    EXPECT_EQ(reports_.size(), atStop);
}

TEST_F(NowPlayingMonitorTest, CommandRunsThenPollsAtOnce) {
    set({kRhythmbox, kSpotify}, {{kRhythmbox, {"Song", "Artist", "Playing"}}});
    auto m = monitor();
    m->start();
    // Waits for start's nullopt and the first poll, so the next report is the command's poll.
    ASSERT_TRUE(spinUntil([&] { return reports_.size() == 2; }));

    m->command("next track", kRhythmbox);
    ASSERT_TRUE(spinUntil([&] { return reports_.size() == 3; }));
    auto sequence = calls();
    // The send comes first, then the poll; only Rhythmbox's status is read, because its playing
    // track ends the search before Spotify.
    const std::vector<std::string> tail(sequence.end() - 3, sequence.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"send " + kRhythmbox + " next", "list", "status " + kRhythmbox}));

    for (const auto& [command, expected] : std::vector<std::pair<std::string, std::string>>{
             {"playpause", "playPause"}, {"previous track", "previous"}}) {
        const auto before = reports_.size();
        // The instance suffix is kept in the name the command is sent to. The three calls before
        // the latest report are that send, the list and Rhythmbox's status.
        m->command(command, kSpotify + ".instance3");
        ASSERT_TRUE(spinUntil([&] { return reports_.size() == before + 1; }));
        sequence = calls();
        EXPECT_EQ(sequence[sequence.size() - 3], "send " + kSpotify + ".instance3 " + expected);
    }
}

TEST_F(NowPlayingMonitorTest, OnlyTransportCommandsToPlayersAreSent) {
    set({kRhythmbox}, {});
    auto m = monitor();
    m->start();
    ASSERT_TRUE(spinUntil([&] { return reports_.size() == 2; }));
    // Each is refused for one reason: an unknown command, the wrong case, a service that is no
    // player, a player missing from the table, or a name with extra text.
    const std::pair<std::string, std::string> refused[] = {
        {"quit", kRhythmbox},
        {"PlayPause", kRhythmbox},
        {"next track", "org.freedesktop.DBus"},
        {"next track", "org.mpris.MediaPlayer2.vlc"},
        {"next track", kRhythmbox + "; rm -rf"},
    };
    for (const auto& [command, target] : refused) {
        const auto before = reports_.size();
        m->command(command, target);
        // The poll still follows.
        ASSERT_TRUE(spinUntil([&] { return reports_.size() == before + 1; })) << command;
    }
    // No send reached the players at all.
    for (const std::string& call : calls()) {
        EXPECT_FALSE(call.starts_with("send")) << call;
    }
}

TEST_F(NowPlayingMonitorTest, UnreadableBusReportsNothing) {
    {
        std::lock_guard lock(shared_->mutex);
        // A bus that cannot be listed makes the poll report nullopt.
        shared_->names.reset();
    }
    EXPECT_EQ(firstPoll(), std::nullopt);
}

TEST(NowPlayingOverTheBus, ReportsAndControlsARealPlayer) {
    ensureCoreApplication();
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running()) << "dbus-daemon could not be started";
    FakeMediaPlayer spotify(bus, QStringLiteral("org.mpris.MediaPlayer2.spotify"));
    FakeMediaPlayer strawberry(bus, QStringLiteral("org.mpris.MediaPlayer2.strawberry.instance9"));
    spotify.play("Playing", "Everlong", QStringList{"Foo Fighters"});
    // Stopped, so Spotify's playing track is reported first.
    strawberry.play("Stopped", "Old song", QStringList{"Someone"});

    Reports reports;
    auto monitor = NowPlayingMonitor::create(
        std::make_unique<MprisPlayers>(bus.connect(QStringLiteral("client"))), reports.callback());
    monitor->start();
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.values()[1],
              (NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Everlong", "Foo Fighters", true}));

    monitor->command("playpause", "org.mpris.MediaPlayer2.spotify");
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 3; }));
    EXPECT_EQ(spotify.received(), QStringList{"PlayPause"});
    // The report after the command shows Spotify no longer playing.
    EXPECT_FALSE(reports.values()[2]->playing);

    // Now paused, and as a music player it is asked before Spotify, so its track is reported.
    strawberry.play("Paused", "Other song", QStringList{"A", "B"});
    monitor->command("next track", "org.mpris.MediaPlayer2.strawberry.instance9");
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 4; }));
    EXPECT_EQ(strawberry.received(), QStringList{"Next"});
    EXPECT_EQ(reports.values()[3], (NowPlaying{"Music", "org.mpris.MediaPlayer2.strawberry.instance9",
                                               "Other song", "A, B", false}));
    monitor->stop();
}
