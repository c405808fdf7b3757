/*
 * Polls media players on a dedicated low-priority thread and reports what is playing. Player calls
 * and the timer live on a worker object moved to that thread, and start, stop and command queue
 * tasks onto it. A generation counter under mutex_ ties each poll to the start or command that
 * asked for it. stop and the destructor bump it, which silences polls still in flight. Reports
 * therefore come from the worker thread, except the empty one stop makes on its caller's thread.
 */
#include "monitors/NowPlayingMonitor.h"

#include <QDBusConnection>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/MprisPlayers.h"

namespace orlavo {

// Order matters: query tries players in this order, so an earlier entry wins when several are
// playing.
const std::vector<NowPlayingMonitor::Player> NowPlayingMonitor::players = {
    {"org.mpris.MediaPlayer2.rhythmbox", "Music"},  {"org.mpris.MediaPlayer2.GnomeMusic", "Music"},
    {"org.mpris.MediaPlayer2.elisa", "Music"},      {"org.mpris.MediaPlayer2.Lollypop", "Music"},
    {"org.mpris.MediaPlayer2.strawberry", "Music"}, {"org.mpris.MediaPlayer2.clementine", "Music"},
    {"org.mpris.MediaPlayer2.amarok", "Music"},     {"org.mpris.MediaPlayer2.audacious", "Music"},
    {"org.mpris.MediaPlayer2.quodlibet", "Music"},  {"org.mpris.MediaPlayer2.DeaDBeeF", "Music"},
    {"org.mpris.MediaPlayer2.cantata", "Music"},    {"org.mpris.MediaPlayer2.mpd", "Music"},
    {"org.mpris.MediaPlayer2.spotify", "Spotify"},
};

// Accepts the exact bus name, or that name followed by ".instance" and at least one digit.
// "<id>.instance42" matches; "<id>.instance" and "<id>.instance4a" do not.
const NowPlayingMonitor::Player* NowPlayingMonitor::playerFor(std::string_view busName) {
    for (const Player& player : players) {
        if (!busName.starts_with(player.bundleID)) {
            continue;
        }
        std::string_view rest = busName.substr(player.bundleID.size());
        if (rest.empty()) {
            return &player;
        }
        constexpr std::string_view instance = ".instance";
        if (rest.starts_with(instance) && rest.size() > instance.size() &&
            std::all_of(rest.begin() + instance.size(), rest.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            return &player;
        }
    }
    return nullptr;
}

namespace {

// Only these three strings map to transport commands. Anything else gives nothing, and command()
// then only polls.
std::optional<MediaPlayers::Command> transportCommand(std::string_view command) {
    if (command == "playpause") {
        return MediaPlayers::Command::playPause;
    }
    if (command == "next track") {
        return MediaPlayers::Command::next;
    }
    if (command == "previous track") {
        return MediaPlayers::Command::previous;
    }
    return std::nullopt;
}

class PollingNowPlayingMonitor final : public NowPlayingMonitor {
  public:
    PollingNowPlayingMonitor(std::unique_ptr<MediaPlayers> mediaPlayers, OnChange onChange,
                             std::chrono::milliseconds interval)
        : players_(std::move(mediaPlayers)), onChange_(std::move(onChange)), worker_(new QObject),
          timer_(new QTimer(worker_)) {
        thread_.setObjectName(QStringLiteral("orlavo.nowplaying"));
        timer_->setInterval(interval);
        // Leeway for the system to batch wake-ups.
        timer_->setTimerType(Qt::CoarseTimer);
        // The timer polls with the generation stored at start. Once stop bumps the counter, its
        // ticks stop reporting even before the queued timer stop runs.
        QObject::connect(timer_, &QTimer::timeout, worker_, [this] { poll(timerGeneration_); });
        worker_->moveToThread(&thread_);
        // The worker and its timer are deleted on the worker thread once that thread's loop ends.
        QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_.start(QThread::LowPriority);
    }

    ~PollingNowPlayingMonitor() override {
        {
            std::lock_guard lock(mutex_);
            // Bumped before quitting, so a poll already running on the worker can't report during
            // teardown.
            ++generation_;
        }
        thread_.quit();
        thread_.wait();
    }

    void start() override {
        // Going through stop reports nothing and bumps the generation; the new value is then read
        // for the timer and the first poll.
        stop();
        const std::uint64_t generation = currentGeneration();
        onWorker([this, generation] {
            timerGeneration_ = generation;
            timer_->start();
            poll(generation);
        });
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            ++generation_;
            // Reporting under the mutex orders this empty report against the worker's polls: none
            // of the old generation can follow it.
            onChange_(std::nullopt);
        }
        onWorker([this] { timer_->stop(); });
    }

    void command(std::string_view command, std::string_view bundleID) override {
        const auto transport = transportCommand(command);
        std::optional<std::string> target;
        // A command is sent only when it is known and the bus name is a listed player. Either way
        // a fresh poll follows.
        if (transport && playerFor(bundleID)) {
            target = std::string(bundleID);
        }
        const std::uint64_t generation = currentGeneration();
        onWorker([this, transport, target, generation] {
            if (target) {
                players_->send(*target, *transport);
            }
            poll(generation);
        });
    }

  private:
    std::uint64_t currentGeneration() {
        std::lock_guard lock(mutex_);
        return generation_;
    }

    void onWorker(std::function<void()> task) {
        QMetaObject::invokeMethod(worker_, std::move(task), Qt::QueuedConnection);
    }

    std::optional<NowPlaying> query() {
        auto names = players_->runningNames();
        if (!names) {
            return std::nullopt;
        }
        // Sorting fixes the choice among one player's instances: the lexically first that
        // qualifies wins.
        std::sort(names->begin(), names->end());
        for (const Player& player : players) {
            for (const std::string& name : *names) {
                if (playerFor(name) != &player) {
                    continue;
                }
                const auto status = players_->status(name);
                // Only a playing or paused player with a title counts; stopped or untitled ones
                // are passed over.
                if (!status || (status->playbackStatus != "Playing" && status->playbackStatus != "Paused") ||
                    status->title.empty()) {
                    continue;
                }
                return NowPlaying{player.name, name, status->title, status->artist,
                                  status->playbackStatus == "Playing"};
            }
        }
        return std::nullopt;
    }

    // On the worker thread. A poll from before the latest stop keeps its result to itself.
    void poll(std::uint64_t generation) {
        const auto result = query();
        std::lock_guard lock(mutex_);
        if (generation == generation_) {
            onChange_(result);
        }
    }

    std::unique_ptr<MediaPlayers> players_;
    OnChange onChange_;
    std::mutex mutex_;
    std::uint64_t generation_ = 0; // mutex_
    QThread thread_;
    QObject* worker_;
    QTimer* timer_;
    std::uint64_t timerGeneration_ = 0; // worker thread
};

} // namespace

std::unique_ptr<NowPlayingMonitor> NowPlayingMonitor::create(OnChange onChange) {
    return create(std::make_unique<MprisPlayers>(QDBusConnection::sessionBus()), std::move(onChange));
}

std::unique_ptr<NowPlayingMonitor> NowPlayingMonitor::create(std::unique_ptr<MediaPlayers> mediaPlayers,
                                                             OnChange onChange,
                                                             std::chrono::milliseconds interval) {
    return std::make_unique<PollingNowPlayingMonitor>(std::move(mediaPlayers), std::move(onChange), interval);
}

} // namespace orlavo
