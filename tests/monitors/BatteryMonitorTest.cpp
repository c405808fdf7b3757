/*
 * Tests BatteryMonitor against three kinds of power source: an in-memory fake whose notification
 * hook the test fires by hand, a polled folder of power-supply files, and a fake UPower service on
 * a private session bus. Each test builds the monitor with a Reports collector, which records
 * every state handed to the callback and whether each call came on the thread that built the
 * collector. Together the tests check that creation reports once before it returns, and that a
 * notification leads to a re-read in a later task rather than inside the notification. They also
 * check that polling reports only changes, and that a UPower service that stops answering never
 * blocks the event loop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "monitors/BatteryMonitor.h"
#include "platform/PolledPowerSupplies.h"
#include "platform/UPowerSources.h"
#include "support/FakeUPower.h"
#include "support/Heartbeat.h"
#include "support/PrivateSessionBus.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

// Keeps its state in a Shared block that the test holds on to after handing the fake to the
// monitor, so the test can change readings, count reads and fire the stored callback.
class FakePowerSources final : public PowerSources {
  public:
    // With notifies false, watch refuses, as a source without notifications would; reads counts
    // every call to read.
    struct Shared {
        std::vector<PowerSourceDescription> sources;
        std::function<void()> changed;
        bool notifies = true;
        int reads = 0;
    };

    explicit FakePowerSources(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    // Clearing the stored callback means the test can no longer reach the monitor through it once
    // the fake is destroyed.
    ~FakePowerSources() override { shared_->changed = nullptr; }

    std::vector<PowerSourceDescription> read() override {
        ++shared_->reads;
        return shared_->sources;
    }
    // Returns false without storing anything when notifications are off; otherwise it keeps the
    // callback for the test to call directly.
    bool watch(std::function<void()> changed) override {
        if (!shared_->notifies) {
            return false;
        }
        shared_->changed = std::move(changed);
        return true;
    }

  private:
    std::shared_ptr<Shared> shared_;
};

// Capacity is out of 100, so percent is taken as is; the state is AC power exactly when charging.
// With times fixed at 200 and 40, the tests expect internalBattery(47, false) as {47, false,
// false, 200} and internalBattery(48, true) as {48, true, true, 40}.
PowerSourceDescription internalBattery(double percent, bool charging) {
    PowerSourceDescription source;
    source.type = PowerSourceDescription::internalBattery;
    source.currentCapacity = percent;
    source.maxCapacity = 100;
    source.isCharging = charging;
    source.powerSourceState =
        std::string(charging ? PowerSourceDescription::acPower : PowerSourceDescription::batteryPower);
    source.timeToEmpty = 200;
    source.timeToFullCharge = 40;
    return source;
}

struct Reports {
    std::vector<std::optional<BatteryState>> values;
    bool onMainThread = true;
    std::thread::id mainThread = std::this_thread::get_id();

    BatteryMonitor::OnChange callback() {
        return [this](std::optional<BatteryState> state) {
            values.push_back(state);
            // Once any call arrives from another thread, onMainThread stays false for the rest of
            // the test.
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        };
    }
};

class BatteryMonitorTest : public testing::Test {
  protected:
    void SetUp() override { ensureCoreApplication(); }
    std::shared_ptr<FakePowerSources::Shared> shared_ = std::make_shared<FakePowerSources::Shared>();
    Reports reports_;
};

} // namespace

TEST_F(BatteryMonitorTest, ReportsBeforeCreationReturnsThenOnEveryNotification) {
    shared_->sources = {internalBattery(47, false)};
    const auto monitor =
        BatteryMonitor::create(std::make_unique<FakePowerSources>(shared_), reports_.callback());
    const BatteryState first{47, false, false, 200};
    ASSERT_EQ(reports_.values, (std::vector<std::optional<BatteryState>>{first}));
    EXPECT_EQ(monitor->state(), first);
    EXPECT_FALSE(monitor->polled());

    // The re-read runs in a task of its own, not inside the notification.
    shared_->sources = {internalBattery(48, true)};
    // The report must not arrive synchronously, so the count is still 1 here and only reaches 2
    // after the loop spins.
    shared_->changed();
    EXPECT_EQ(reports_.values.size(), 1U);
    ASSERT_TRUE(spinUntil([&] { return reports_.values.size() == 2; }));
    const BatteryState second{48, true, true, 40};
    EXPECT_EQ(reports_.values.back(), second);
    EXPECT_EQ(monitor->state(), second);

    // Unchanged readings are reported all the same.
    shared_->changed();
    ASSERT_TRUE(spinUntil([&] { return reports_.values.size() == 3; }));
    shared_->changed();
    ASSERT_TRUE(spinUntil([&] { return reports_.values.size() == 4; }));
    EXPECT_EQ(reports_.values, (std::vector<std::optional<BatteryState>>{first, second, second, second}));
    EXPECT_TRUE(reports_.onMainThread);
}

// A UPS is not an internal battery, so the initial reading and the one after the notification both
// report nullopt.
TEST_F(BatteryMonitorTest, DesktopReportsNothingEachTime) {
    PowerSourceDescription ups = internalBattery(90, false);
    ups.type = "UPS";
    shared_->sources = {ups};
    const auto monitor =
        BatteryMonitor::create(std::make_unique<FakePowerSources>(shared_), reports_.callback());
    shared_->changed();
    ASSERT_TRUE(spinUntil([&] { return reports_.values.size() == 2; }));
    EXPECT_EQ(reports_.values, (std::vector<std::optional<BatteryState>>{std::nullopt, std::nullopt}));
    EXPECT_FALSE(monitor->state());
}

TEST_F(BatteryMonitorTest, WithoutNotificationsTheFirstReadingStands) {
    // watch now returns false, so nothing can trigger a re-read after creation.
    shared_->notifies = false;
    shared_->sources = {internalBattery(30, false)};
    const auto monitor =
        BatteryMonitor::create(std::make_unique<FakePowerSources>(shared_), reports_.callback());
    // Nothing more within 50 ms.
    spinFor(50);
    EXPECT_EQ(reports_.values.size(), 1U);
    EXPECT_EQ(monitor->state()->percent, 30);
}

TEST_F(BatteryMonitorTest, NotificationPendingWhenTheMonitorGoesIsDropped) {
    shared_->sources = {internalBattery(30, false)};
    auto monitor = BatteryMonitor::create(std::make_unique<FakePowerSources>(shared_), reports_.callback());
    // The re-read queued by this notification must be dropped when the monitor is destroyed before
    // it runs.
    shared_->changed();
    monitor.reset();
    // Nothing within 50 ms.
    spinFor(50);
    EXPECT_EQ(reports_.values.size(), 1U);
}

TEST_F(BatteryMonitorTest, PolledFolderNotifiesOnlyChanges) {
    // The folder holds a BAT0 entry polled every 20 ms. Over 150 ms, about seven polls of an
    // unchanged capacity give no report, and a single capacity change gives exactly one.
    TemporaryFolder root;
    writeFile(root / "BAT0" / "type", "Battery\n");
    writeFile(root / "BAT0" / "capacity", "64\n");
    writeFile(root / "BAT0" / "status", "Discharging\n");
    const auto monitor = BatteryMonitor::create(
        std::make_unique<PolledPowerSupplies>(root.path(), std::chrono::milliseconds(20)),
        reports_.callback());
    ASSERT_EQ(reports_.values.size(), 1U);
    EXPECT_EQ(reports_.values[0]->percent, 64);
    // The settings' battery footer tells the folder from UPower by this.
    EXPECT_TRUE(monitor->polled());
    // No report within 150 ms, several polls.
    spinFor(150);
    EXPECT_EQ(reports_.values.size(), 1U);

    writeFile(root / "BAT0" / "capacity", "63\n");
    ASSERT_TRUE(spinUntil([&] { return reports_.values.size() == 2; }));
    EXPECT_EQ(reports_.values[1]->percent, 63);
    // And none within 150 ms after it.
    spinFor(150);
    EXPECT_EQ(reports_.values.size(), 2U);
    EXPECT_TRUE(reports_.onMainThread);
}

TEST_F(BatteryMonitorTest, FollowsUPowerThatStopsAnsweringWithoutWaitingForIt) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running()) << "dbus-daemon could not be started";
    FakeUPower upower(bus);
    upower.setDevices(
        {{kAC, linePower(true)}, {kBAT0, laptopBattery(81, 1, 0, 600)}, {kMouse, mouseBattery()}});
    const QDBusConnection client = bus.connect(QStringLiteral("client"));
    // Long enough that a call waiting for an answer would show.
    const auto monitor = BatteryMonitor::create(
        std::make_unique<UPowerSources>(client, std::chrono::seconds(5)), reports_.callback());
    ASSERT_EQ(reports_.values, (std::vector<std::optional<BatteryState>>{BatteryState{81, true, true, 10}}));
    deliverPending(client, client);
    // From here the fake service stops answering calls, so later states must come from the signal
    // contents alone.
    upower.stall();

    // The mouse's battery runs down: nothing to report.
    upower.emitPropertiesChanged(kMouse, {{"Percentage", 40.0}});
    deliverPending(upower.connection(), client);
    EXPECT_EQ(reports_.values.size(), 1U);

    // The adapter pulled: reported from the signals alone, the timer keeping its pace.
    Heartbeat heartbeat;
    upower.emitPropertiesChanged(kAC, {{"Online", false}});
    // TimeToEmpty of 7260 seconds is expected as 121, so times are reported in whole minutes (7260
    // / 60 = 121).
    upower.emitPropertiesChanged(kBAT0, {{"State", 2U}, {"TimeToFull", 0LL}, {"TimeToEmpty", 7260LL}});
    ASSERT_TRUE(spinUntil([&] { return reports_.values.back() == BatteryState{81, false, false, 121}; }));
    const int ticks = heartbeat.ticks();
    ASSERT_TRUE(spinUntil([&] { return heartbeat.ticks() > ticks + 2; }));
    EXPECT_LT(heartbeat.longestGap(), Heartbeat::kLongestFairGap);
    EXPECT_TRUE(reports_.onMainThread);
}
