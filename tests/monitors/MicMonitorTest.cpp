/*
 * Tests MicMonitor, which reports through a callback whether anything records from the default
 * audio input. The first two tests give it a fake AudioInputs whose state sits in a shared struct.
 * The test sets the default input and running flags there and fires the watch callbacks by hand,
 * then compares the vector of reports. The remaining tests drive PulseAudioInputs against a test
 * sound server. They pause the server to check that creation and a switch of default input report
 * without blocking the event loop, with a Heartbeat measuring the gaps. The last test starts the
 * server only after the monitor exists.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "monitors/MicMonitor.h"
#include "platform/PulseAudioInputs.h"
#include "support/Heartbeat.h"
#include "support/PrivateSessionBus.h"
#include "support/PulseTestServer.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

// Every call reads or writes the Shared struct, so the test keeps control of the state after the
// monitor takes ownership of the fake.
class FakeAudioInputs final : public AudioInputs {
  public:
    struct Shared {
        std::string defaultInput;
        // A missing entry can't be read.
        std::map<std::string, bool> running;
        // Set by watchDefault; the test calls it to act as a change of default input.
        std::function<void()> defaultChanged;
        // The input under watch, cleared by unwatchRunning, so empty means nothing is watched.
        std::string watched;
        // Set by watchRunning and nulled by unwatchRunning; the test calls it to act as a change
        // in recording.
        std::function<void()> runningChanged;
        // Every watch and unwatch in order, as "watch <input>" or "unwatch <input>", so a test can
        // check the old input is released before the new one is watched.
        std::vector<std::string> calls;
    };

    explicit FakeAudioInputs(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    std::string defaultInput() override { return shared_->defaultInput; }
    // An input with no entry in `running` gives nullopt, which stands for a failed read.
    std::optional<bool> isRunning(const std::string& input) override {
        const auto found = shared_->running.find(input);
        return found == shared_->running.end() ? std::nullopt : std::optional(found->second);
    }
    void watchDefault(std::function<void()> changed) override {
        shared_->defaultChanged = std::move(changed);
    }
    void watchRunning(const std::string& input, std::function<void()> changed) override {
        shared_->calls.push_back("watch " + input);
        shared_->watched = input;
        shared_->runningChanged = std::move(changed);
    }
    // Fails the test if the monitor releases an input other than the one it last watched.
    void unwatchRunning(const std::string& input) override {
        shared_->calls.push_back("unwatch " + input);
        EXPECT_EQ(input, shared_->watched);
        shared_->watched.clear();
        shared_->runningChanged = nullptr;
    }

  private:
    std::shared_ptr<Shared> shared_;
};

class MicMonitorTest : public testing::Test {
  protected:
    // Builds a fresh fake on whatever `shared_` holds at the time of the call, so a test may
    // replace `shared_` before creating.
    std::unique_ptr<MicMonitor> monitor() {
        // The callback captures `this`, so the monitor must not outlive the fixture.
        return MicMonitor::create(std::make_unique<FakeAudioInputs>(shared_),
                                  [this](bool value) { reports_.push_back(value); });
    }
    std::shared_ptr<FakeAudioInputs::Shared> shared_ = std::make_shared<FakeAudioInputs::Shared>();
    std::vector<bool> reports_;
};

} // namespace

TEST_F(MicMonitorTest, ReportsTheDefaultInputAtCreation) {
    struct Case {
        const char* name;
        std::string defaultInput;
        std::map<std::string, bool> running;
        std::vector<bool> expected;
    };
    // "no input at all" reports false without reading any running state; "unreadable" has a
    // default input but no entry for it, so isRunning gives nullopt.
    const Case cases[] = {
        {"idle", "mic", {{"mic", false}}, {false}},
        {"in use", "mic", {{"mic", true}}, {true}},
        {"no input at all", "", {}, {false}},
        // A failed read reports nothing.
        {"unreadable", "mic", {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh struct per case keeps the callbacks and call log of the previous case's monitor,
        // already destroyed, out of this one.
        shared_ = std::make_shared<FakeAudioInputs::Shared>();
        shared_->defaultInput = c.defaultInput;
        shared_->running = c.running;
        reports_.clear();
        const auto m = monitor();
        EXPECT_EQ(reports_, c.expected) << c.name;
    }
}

TEST_F(MicMonitorTest, FollowsTheRunningStateAndTheDefaultInput) {
    shared_->defaultInput = "mic";
    // The headset already records, so making it the default should report true without any running
    // change.
    shared_->running = {{"mic", false}, {"headset", true}};
    const auto m = monitor();
    shared_->running["mic"] = true;
    // Creation reported false for "mic"; with "mic" now running, this callback adds true.
    shared_->runningChanged();
    EXPECT_EQ(reports_, (std::vector<bool>{false, true}));

    // Switching the default input moves the watch and reports the new input's state at once.
    shared_->defaultInput = "headset";
    // The expected call log shows "mic" released before "headset" is watched.
    shared_->defaultChanged();
    EXPECT_EQ(reports_, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(shared_->calls, (std::vector<std::string>{"watch mic", "unwatch mic", "watch headset"}));

    // A failed read leaves the last report standing.
    shared_->running.erase("headset");
    // With the headset's entry gone, isRunning gives nullopt and no fourth report is made.
    shared_->runningChanged();
    EXPECT_EQ(reports_.size(), 3U);

    // An empty default reports false and drops the watch without starting another, so `watched`
    // ends empty.
    shared_->defaultInput = "";
    shared_->defaultChanged();
    EXPECT_EQ(reports_, (std::vector<bool>{false, true, true, false}));
    EXPECT_TRUE(shared_->watched.empty());
}

namespace {

using MicMonitorOnPulseTest = PulseServerTest;

} // namespace

TEST_F(MicMonitorOnPulseTest, ReportsRecordingFromTheDefaultInput) {
    std::vector<bool> reports;
    // Stays true only while every report arrives on the thread that created the monitor.
    bool onMainThread = true;
    const auto mainThread = std::this_thread::get_id();
    const auto monitor =
        MicMonitor::create(std::make_unique<PulseAudioInputs>(server_.server()), [&](bool value) {
            reports.push_back(value);
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        });
    ASSERT_EQ(reports, std::vector<bool>{false});

    ASSERT_TRUE(server_.control().record("orlavo_mic"));
    ASSERT_TRUE(spinUntil([&] { return reports.back(); }));
    server_.control().stopRecording();
    ASSERT_TRUE(spinUntil([&] { return !reports.back(); }));

    // Recording from another input shows only once it becomes the default.
    ASSERT_TRUE(server_.control().record("orlavo_headset"));
    // Not within 200 ms.
    spinFor(200);
    EXPECT_FALSE(reports.back());
    ASSERT_TRUE(server_.control().setDefaultSource("orlavo_headset"));
    ASSERT_TRUE(spinUntil([&] { return reports.back(); }));

    // With no input left at all, false.
    ASSERT_TRUE(server_.control().removeSource("orlavo_mic"));
    ASSERT_TRUE(server_.control().removeSource("orlavo_headset"));
    ASSERT_TRUE(spinUntil([&] { return !reports.back(); }));
    EXPECT_TRUE(onMainThread);
}

TEST_F(MicMonitorOnPulseTest, ReportsAtCreationWithoutWaitingForAStalledServer) {
    ASSERT_TRUE(server_.control().record("orlavo_mic"));
    // Created before the pause, so its ticks show whether the event loop keeps running while the
    // server gives no answers.
    Heartbeat heartbeat;
    server_.pause();
    std::vector<bool> reports;
    const auto monitor = MicMonitor::create(std::make_unique<PulseAudioInputs>(server_.server()),
                                            [&](bool value) { reports.push_back(value); });
    // Nothing is known yet: no input.
    EXPECT_EQ(reports, std::vector<bool>{false});
    const int ticks = heartbeat.ticks();
    // More than two further ticks while the server is paused show the loop was not blocked waiting
    // on it.
    ASSERT_TRUE(spinUntil([&] { return heartbeat.ticks() > ticks + 2; }));

    // Once the server answers, the recording shows.
    server_.resume();
    ASSERT_TRUE(spinUntil([&] { return reports.back(); }));
    // No gap between ticks, over the whole test, reached kLongestFairGap.
    EXPECT_LT(heartbeat.longestGap(), Heartbeat::kLongestFairGap);
}

namespace {

// Passes everything on, and halts the sound server the moment a change of the default input
// reaches the monitor: nothing the monitor might ask then gets an answer.
class HaltingInputs final : public AudioInputs {
  public:
    HaltingInputs(std::unique_ptr<AudioInputs> inputs, PulseTestServer& server)
        : inputs_(std::move(inputs)), server_(server) {}

    std::string defaultInput() override { return inputs_->defaultInput(); }
    std::optional<bool> isRunning(const std::string& input) override { return inputs_->isRunning(input); }
    void watchDefault(std::function<void()> changed) override {
        // The wrapped callback pauses the server before passing the change on, so every query the
        // monitor makes in response goes unanswered.
        inputs_->watchDefault([this, changed = std::move(changed)] {
            if (armed) {
                // Cleared at once, so only the first change after arming halts the server.
                armed = false;
                server_.pause();
                halted = true;
            }
            changed();
        });
    }
    void watchRunning(const std::string& input, std::function<void()> changed) override {
        inputs_->watchRunning(input, std::move(changed));
    }
    void unwatchRunning(const std::string& input) override { inputs_->unwatchRunning(input); }

    // Set by the test only after the starting state has settled, so early default-input
    // notifications pass through untouched.
    bool armed = false;
    bool halted = false;

  private:
    std::unique_ptr<AudioInputs> inputs_;
    PulseTestServer& server_;
};

} // namespace

TEST_F(MicMonitorOnPulseTest, ReportsANewDefaultInputWhileTheServerStalls) {
    auto halting =
        std::make_unique<HaltingInputs>(std::make_unique<PulseAudioInputs>(server_.server()), server_);
    // Taken before ownership moves into the monitor; it stays valid while `monitor` lives.
    HaltingInputs& inputs = *halting;
    std::vector<bool> reports;
    const auto monitor =
        MicMonitor::create(std::move(halting), [&](bool value) { reports.push_back(value); });
    ASSERT_TRUE(spinUntil([&] { return inputs.defaultInput() == "orlavo_mic"; }));
    ASSERT_TRUE(server_.control().record("orlavo_headset"));
    // Waits until the real inputs see the headset recording, so the later report can come from
    // what the server said before the pause.
    ASSERT_TRUE(spinUntil([&] { return inputs.isRunning("orlavo_headset") == true; }));
    EXPECT_FALSE(reports.back());

    Heartbeat heartbeat;
    inputs.armed = true;
    ASSERT_TRUE(server_.control().setDefaultSource("orlavo_headset"));
    // `halted` is set inside the callback before the monitor hears of the change.
    ASSERT_TRUE(spinUntil([&] { return inputs.halted; }));
    // The headset records, as the server told before it stalled.
    EXPECT_TRUE(reports.back());
    const int ticks = heartbeat.ticks();
    ASSERT_TRUE(spinUntil([&] { return heartbeat.ticks() > ticks + 2; }));
    EXPECT_LT(heartbeat.longestGap(), Heartbeat::kLongestFairGap);
}

TEST(MicMonitorOnLatePulse, ReportsOnceTheServerStarts) {
    ensureCoreApplication();
    PulseTestServer server(/*startNow=*/false);
    // Skips instead of failing where the test sound server cannot be set up.
    if (!server.skipReason().empty()) {
        GTEST_SKIP() << "Skipped: " << server.skipReason();
    }
    std::vector<bool> reports;
    const auto monitor = MicMonitor::create(
        std::make_unique<PulseAudioInputs>(server.server(), std::chrono::milliseconds(100)),
        [&](bool value) { reports.push_back(value); });
    // No server yet: no input at all.
    ASSERT_EQ(reports, std::vector<bool>{false});

    server.start();
    ASSERT_TRUE(server.failure().empty()) << server.failure();
    // The second report follows the server's start; it is false because nothing records yet.
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 2; }));
    EXPECT_FALSE(reports.back());
    ASSERT_TRUE(server.control().record("orlavo_mic"));
    ASSERT_TRUE(spinUntil([&] { return reports.back(); }));
}
