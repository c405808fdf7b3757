#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "model/AppModel.h"
#include "platform/MemoryDefaults.h"
#include "support/WidgetApplication.h"

namespace orlavo::test {

// 2024-05-14 10:00:00 UTC.
inline TimePoint referenceTime() {
    return TimePoint(std::chrono::seconds(1'715'680'800));
}

inline TimePoint at(double secondsAfterReference) {
    return referenceTime() + std::chrono::duration_cast<TimePoint::duration>(Seconds(secondsAfterReference));
}

// Scans that can be held until the test lets them finish, answering from a script by call number.
template <typename Result> class ScriptedScans {
  public:
    // Call number to result; a call without one gets `fallback`.
    void answer(int call, Result result) {
        std::lock_guard lock(mutex_);
        answers_[call] = std::move(result);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    // Lets every held and later scan finish.
    void release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        wake_.notify_all();
    }
    int calls() const { return calls_.load(); }
    bool ranOffTheMainThread() const { return offMain_.load(); }
    // The most scans that ran at the same time.
    int mostAtOnce() const { return mostAtOnce_.load(); }

    Result run(std::thread::id mainThread) {
        const int call = calls_++;
        if (std::this_thread::get_id() == mainThread) {
            offMain_ = false;
        }
        std::unique_lock lock(mutex_);
        mostAtOnce_ = std::max(mostAtOnce_.load(), ++running_);
        wake_.wait(lock, [this] { return !holding_; });
        --running_;
        const auto found = answers_.find(call);
        return found == answers_.end() ? fallback : found->second;
    }

    Result fallback{};
    // What a usage scan was asked for, as the scanner saw it.
    std::atomic<int> lastDays{0};
    std::atomic<double> lastNow{0};

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool holding_ = false;
    std::map<int, Result> answers_;
    std::atomic<int> calls_{0};
    std::atomic<bool> offMain_{true};
    int running_ = 0;
    std::atomic<int> mostAtOnce_{0};
};

class FakeUsageSource final : public UsageSource {
  public:
    FakeUsageSource(std::shared_ptr<ScriptedScans<UsageSnapshot>> scans, std::thread::id mainThread)
        : scans_(std::move(scans)), mainThread_(mainThread) {}
    UsageSnapshot scan(int days, const Calendar&, TimePoint now) override {
        scans_->lastDays = days;
        scans_->lastNow = epochSeconds(now);
        return scans_->run(mainThread_);
    }

  private:
    std::shared_ptr<ScriptedScans<UsageSnapshot>> scans_;
    std::thread::id mainThread_;
};

class FakeAgentSource final : public AgentSessionSource {
  public:
    FakeAgentSource(std::shared_ptr<ScriptedScans<std::vector<AgentSession>>> scans,
                    std::thread::id mainThread)
        : scans_(std::move(scans)), mainThread_(mainThread) {}
    std::vector<AgentSession> scan(TimePoint) override { return scans_->run(mainThread_); }

  private:
    std::shared_ptr<ScriptedScans<std::vector<AgentSession>>> scans_;
    std::thread::id mainThread_;
};

// What the fake monitors share with the test.
struct MonitorLog {
    std::optional<BatteryState> initialBattery;
    BatteryMonitor::OnChange battery;
    MeetingsReport meetings;
    CalendarAuthorization calendarStatus = CalendarAuthorization::fullAccess;
    int meetingStarts = 0;
    int meetingStops = 0;
    NowPlayingMonitor::OnChange nowPlaying;
    int nowPlayingStarts = 0;
    int nowPlayingStops = 0;
    std::vector<std::string> commands;
    bool initialMic = false;
    MicMonitor::OnChange mic;
};

class FakeBatteryMonitor final : public BatteryMonitor {
  public:
    explicit FakeBatteryMonitor(std::shared_ptr<MonitorLog> log) : log_(std::move(log)) {
        log_->battery(log_->initialBattery);
    }
    std::optional<BatteryState> state() const override { return log_->initialBattery; }

  private:
    std::shared_ptr<MonitorLog> log_;
};

class FakeMeetings final : public MeetingsSource {
  public:
    explicit FakeMeetings(std::shared_ptr<MonitorLog> log) : log_(std::move(log)) {}
    void start() override { ++log_->meetingStarts; }
    void stop() override { ++log_->meetingStops; }
    CalendarAuthorization authorizationStatus() const override { return log_->calendarStatus; }

  private:
    std::shared_ptr<MonitorLog> log_;
};

class FakeNowPlaying final : public NowPlayingMonitor {
  public:
    explicit FakeNowPlaying(std::shared_ptr<MonitorLog> log) : log_(std::move(log)) {}
    // Like the real one: every start first reports no track on the calling thread.
    void start() override {
        ++log_->nowPlayingStarts;
        log_->nowPlaying(std::nullopt);
    }
    void stop() override {
        ++log_->nowPlayingStops;
        log_->nowPlaying(std::nullopt);
    }
    void command(std::string_view command, std::string_view) override {
        log_->commands.emplace_back(command);
    }

  private:
    std::shared_ptr<MonitorLog> log_;
};

class FakeMic final : public MicMonitor {
  public:
    explicit FakeMic(std::shared_ptr<MonitorLog> log) { log->mic(log->initialMic); }
};

// A model over fakes: settings in memory, a clock the test moves, scans it scripts.
class ModelHarness {
  public:
    ModelHarness() { ensureWidgetApplication(); }

    AppModel& make(bool demo = false, bool temporaryLocation = false) {
        AppModel::Services services;
        services.defaults = otherStore_ ? std::move(otherStore_) : std::move(store_);
        services.clock = [this] { return current; };
        services.calendar = [this] {
            ++calendarReads;
            return Calendar::utc();
        };
        services.usageScanner = std::make_unique<FakeUsageSource>(usage, std::this_thread::get_id());
        services.agentScanner = std::make_unique<FakeAgentSource>(agents, std::this_thread::get_id());
        services.batteryMonitor = [log = monitors](BatteryMonitor::OnChange onChange) {
            log->battery = std::move(onChange);
            return std::make_unique<FakeBatteryMonitor>(log);
        };
        services.meetingsMonitor = [log = monitors](MeetingsReport onChange) {
            log->meetings = std::move(onChange);
            return std::make_unique<FakeMeetings>(log);
        };
        services.nowPlayingMonitor = [log = monitors](NowPlayingMonitor::OnChange onChange) {
            log->nowPlaying = std::move(onChange);
            return std::make_unique<FakeNowPlaying>(log);
        };
        services.micMonitor = [log = monitors](MicMonitor::OnChange onChange) {
            log->mic = std::move(onChange);
            return std::make_unique<FakeMic>(log);
        };
        services.claudeLink = ClaudeLink::State::available;
        services.temporaryLocation = temporaryLocation;
        services.demo = demo;
        services.screens = [] { return QGuiApplication::screens(); };
        model = std::make_unique<AppModel>(std::move(services));
        model->installEventFilter(&queuedCalls_);
        firstAgentScans_ = model->agentsEnabled() && !demo ? 1 : 0;
        QObject::connect(model.get(), &AppModel::reposition, [this] { ++repositions; });
        QObject::connect(model.get(), &AppModel::changed,
                         [this](AppModel::Field field) { announced.push_back(field); });
        return *model;
    }

    ~ModelHarness() {
        usage->release();
        agents->release();
        model.reset();
    }
    ModelHarness(const ModelHarness&) = delete;
    ModelHarness& operator=(const ModelHarness&) = delete;

    // Lets every scan asked for so far end and reach the model, and the monitors' first reports with
    // them. A scan ends in one queued call to the model: once the model has had as many as the fakes
    // ran scans, none is on its way. The creation's agent scan counts before its thread starts it.
    void settle() {
        EXPECT_TRUE(runEventsUntil([this] {
            return !model->scanning() && agents->calls() >= firstAgentScans_ &&
                   queuedCalls_.count >= usage->calls() + agents->calls();
        })) << "a scan did not reach the model";
        processPendingEvents();
    }

    int announcements(AppModel::Field field) const {
        return static_cast<int>(std::count(announced.begin(), announced.end(), field));
    }

    TimePoint current = referenceTime();
    // The model keeps its settings here instead of in memory.
    void useStore(std::unique_ptr<UserDefaults> store) {
        otherStore_ = std::move(store);
        defaults = nullptr;
    }

  private:
    std::unique_ptr<MemoryDefaults> store_ = std::make_unique<MemoryDefaults>();
    std::unique_ptr<UserDefaults> otherStore_;
    EventCounter queuedCalls_{QEvent::MetaCall};
    int firstAgentScans_ = 0;

  public:
    // Owned by the model once it is made.
    MemoryDefaults* defaults = store_.get();
    std::shared_ptr<ScriptedScans<UsageSnapshot>> usage = std::make_shared<ScriptedScans<UsageSnapshot>>();
    std::shared_ptr<ScriptedScans<std::vector<AgentSession>>> agents =
        std::make_shared<ScriptedScans<std::vector<AgentSession>>>();
    std::shared_ptr<MonitorLog> monitors = std::make_shared<MonitorLog>();
    std::unique_ptr<AppModel> model;
    int repositions = 0;
    // How often the model asked for the user's calendar.
    int calendarReads = 0;
    std::vector<AppModel::Field> announced;
};

} // namespace orlavo::test
