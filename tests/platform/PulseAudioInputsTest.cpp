/*
 * Tests PulseAudioInputs against a test PulseAudio server. The tests check the default input's
 * name, whether an input is recording, and that callbacks run on the creating thread. They also
 * check that a restarted server is found again and that no server gives empty reads. Reads stay
 * empty until the server has answered, so each test spins the event loop until a condition holds.
 * The optional duration passed to the constructor sets how soon another connection try follows.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/PulseAudioInputs.h"
#include "support/PrivateSessionBus.h"
#include "support/PulseTestServer.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

using PulseAudioInputsTest = PulseServerTest;

} // namespace

TEST_F(PulseAudioInputsTest, ReadsTheDefaultInputAndWhetherItRecords) {
    PulseAudioInputs inputs(server_.server());
    // Nothing is known until the server has answered.
    EXPECT_EQ(inputs.defaultInput(), "");
    EXPECT_FALSE(inputs.isRunning("orlavo_mic"));
    ASSERT_TRUE(spinUntil([&] { return inputs.defaultInput() == "orlavo_mic"; }));
    EXPECT_TRUE(inputs.connected());
    // isRunning gives false for a known input that isn't recording. It gives no value for an input
    // not yet known or not there, as the checks either side show.
    EXPECT_EQ(inputs.isRunning("orlavo_mic"), false);
    EXPECT_FALSE(inputs.isRunning("no_such_input"));

    // Recording from one input leaves the other reading false.
    ASSERT_TRUE(server_.control().record("orlavo_mic"));
    EXPECT_TRUE(spinUntil([&] { return inputs.isRunning("orlavo_mic") == true; }));
    EXPECT_EQ(inputs.isRunning("orlavo_headset"), false);
    server_.control().stopRecording();
    EXPECT_TRUE(spinUntil([&] { return inputs.isRunning("orlavo_mic") == false; }));
}

TEST_F(PulseAudioInputsTest, CallsBackOnTheCreatingThread) {
    PulseAudioInputs inputs(server_.server());
    ASSERT_TRUE(spinUntil([&] { return inputs.defaultInput() == "orlavo_mic"; }));
    const auto mainThread = std::this_thread::get_id();
    int defaultChanges = 0;
    int runningChanges = 0;
    bool onMainThread = true;
    inputs.watchDefault([&] {
        ++defaultChanges;
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    });
    std::vector<std::optional<bool>> seen;
    inputs.watchRunning("orlavo_mic", [&] {
        // Read inside the callback, the state is already the new one, so seen collects true and
        // then false.
        seen.push_back(inputs.isRunning("orlavo_mic"));
        ++runningChanges;
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    });

    ASSERT_TRUE(server_.control().record("orlavo_mic"));
    EXPECT_TRUE(spinUntil([&] { return runningChanges == 1; }));
    // Recording from another input is no change of this one, within 200 ms; the calls seen below
    // show it for certain, as the server reports in order.
    ASSERT_TRUE(server_.control().record("orlavo_headset"));
    // A fixed spin, not a wait for a condition, because the check is that no call comes.
    spinFor(200);
    EXPECT_EQ(runningChanges, 1);
    server_.control().stopRecording();
    EXPECT_TRUE(spinUntil([&] { return runningChanges == 2; }));
    EXPECT_EQ(seen, (std::vector<std::optional<bool>>{true, false}));
    // Recording changes do not count as default-input changes.
    EXPECT_EQ(defaultChanges, 0);

    ASSERT_TRUE(server_.control().setDefaultSource("orlavo_headset"));
    EXPECT_TRUE(spinUntil([&] { return defaultChanges == 1; }));
    EXPECT_EQ(inputs.defaultInput(), "orlavo_headset");

    // After unwatching, recording on this input again brings no call.
    inputs.unwatchRunning("orlavo_mic");
    ASSERT_TRUE(server_.control().record("orlavo_mic"));
    // No call within 200 ms.
    spinFor(200);
    EXPECT_EQ(runningChanges, 2);
    EXPECT_EQ(defaultChanges, 1);
    EXPECT_TRUE(onMainThread);
}

TEST_F(PulseAudioInputsTest, FindsTheServerAgainAfterItRestarts) {
    PulseAudioInputs inputs(server_.server(), std::chrono::milliseconds(100));
    int defaultChanges = 0;
    inputs.watchDefault([&] { ++defaultChanges; });
    ASSERT_TRUE(spinUntil([&] { return inputs.defaultInput() == "orlavo_mic"; }));
    // The first answer from the server is itself a change, from no default input to one.
    EXPECT_EQ(defaultChanges, 1);

    // Losing the server is a change of the default input, to none.
    server_.stop();
    ASSERT_TRUE(spinUntil([&] { return !inputs.connected(); }));
    // Losing the server is the second call, and the reads fall back to empty.
    EXPECT_EQ(defaultChanges, 2);
    EXPECT_EQ(inputs.defaultInput(), "");
    EXPECT_FALSE(inputs.isRunning("orlavo_mic"));

    server_.start();
    ASSERT_TRUE(server_.failure().empty()) << server_.failure();
    ASSERT_TRUE(spinUntil([&] { return inputs.defaultInput() == "orlavo_mic"; }));
    // Reconnecting is the third call.
    EXPECT_EQ(defaultChanges, 3);
    EXPECT_EQ(inputs.isRunning("orlavo_mic"), false);

    // Events flow again on the new connection.
    ASSERT_TRUE(server_.control().setDefaultSource("orlavo_headset"));
    ASSERT_TRUE(spinUntil([&] { return inputs.defaultInput() == "orlavo_headset"; }));
    EXPECT_EQ(defaultChanges, 4);
}

TEST(PulseAudioInputsWithoutServer, ReadsNothingAndStartsNoServer) {
    ensureCoreApplication();
    TemporaryFolder folder;
    // The socket path is in an empty folder, so nothing listens there. With 20 ms between tries,
    // several connection attempts fit in the 200 ms spin.
    PulseAudioInputs inputs("unix:" + (folder / "native").string(), std::chrono::milliseconds(20));
    // Several tries within 200 ms.
    spinFor(200);
    EXPECT_FALSE(inputs.connected());
    EXPECT_EQ(inputs.defaultInput(), "");
    EXPECT_FALSE(inputs.isRunning("orlavo_mic"));
    // No socket file appears, so connecting did not start a server.
    EXPECT_FALSE(std::filesystem::exists(folder / "native"));
}
