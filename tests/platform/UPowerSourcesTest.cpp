/*
 * Tests how UPower's devices become one battery state. Fake property maps go through
 * describeUPowerDevices and BatteryReader::read, and UPowerSources reads a fake UPower over a
 * private session bus. The watch tests subscribe to UPower's signals and check several things: the
 * callback runs on the main thread, the mouse and a second battery cause no callback, and devices
 * that are added, removed or appear late are taken in. deliverPending and spinUntil order the bus
 * traffic so that each step sees the effects of the one before.
 */
#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QStringList>

#include <thread>

#include "platform/UPowerSources.h"
#include "support/FakeUPower.h"
#include "support/PrivateSessionBus.h"

using namespace orlavo;
using namespace orlavo::test;

TEST(UPowerDevices, RecordedLaptops) {
    struct Case {
        const char* name;
        std::vector<QVariantMap> devices;
        std::optional<BatteryState> expected;
    };
    // A battery with PowerSupply false does not power the machine and is expected to be left out,
    // as the peripheral case shows.
    QVariantMap wirelessBattery = laptopBattery(12, 2, 600, 0);
    wirelessBattery["PowerSupply"] = false;
    // IsPresent false marks an empty slot, which must not count as a battery either.
    QVariantMap absent = laptopBattery(0, 0, 0, 0);
    absent["IsPresent"] = false;
    // Each expectation reads as rounded percentage, two flags and whole minutes. Times are given
    // in seconds and truncated, so 2730 s to full gives 45, 7260 s to empty gives 121 and 59 s
    // gives 0, while 47.5 percent rounds to 48.
    const Case cases[] = {
        {"charging on the adapter",
         {linePower(true), laptopBattery(79.0, 1, 0, 2730)},
         BatteryState{79, true, true, 45}},
        {"discharging",
         {linePower(false), laptopBattery(47.5, 2, 7260, 0), mouseBattery()},
         BatteryState{48, false, false, 121}},
        // UPower's 0 means it doesn't know yet.
        {"estimating",
         {linePower(false), laptopBattery(50, 2, 0, 0)},
         BatteryState{50, false, false, std::nullopt}},
        {"full on the adapter",
         {laptopBattery(100, 4, 0, 0), linePower(true)},
         BatteryState{100, false, true, std::nullopt}},
        {"under a minute left",
         {linePower(false), laptopBattery(1, 2, 59, 0)},
         BatteryState{1, false, false, 0}},
        {"desktop", {linePower(true), mouseBattery()}, std::nullopt},
        {"peripheral and absent batteries", {mouseBattery(), wirelessBattery, absent}, std::nullopt},
        {"no line power listed", {laptopBattery(30, 2, 3600, 0)}, BatteryState{30, false, false, 60}},
        {"nothing", {}, std::nullopt},
    };
    // The case name is streamed with each failure so the failing case can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(BatteryReader::read(describeUPowerDevices(c.devices)), c.expected) << c.name;
    }
}

TEST(UPowerDevices, IgnoresValuesOfTheWrongType) {
    // The percentage still counts when State and TimeToFull have the wrong types: the charging
    // flag falls to false, the minutes to none, and the adapter still reads online.
    QVariantMap battery = laptopBattery(64, 1, 0, 600);
    battery["State"] = QStringLiteral("charging");
    battery["TimeToFull"] = 600.0;
    EXPECT_EQ(BatteryReader::read(describeUPowerDevices({linePower(true), battery})),
              (BatteryState{64, false, true, std::nullopt}));

    // A Percentage sent as a string leaves no battery at all, so read returns nothing.
    QVariantMap stringPercent = laptopBattery(64, 1, 0, 600);
    stringPercent["Percentage"] = QStringLiteral("64");
    EXPECT_FALSE(BatteryReader::read(describeUPowerDevices({stringPercent})));

    // Type given as a signed integer instead of UPower's unsigned one is not taken as a battery.
    QVariantMap signedType = laptopBattery(64, 1, 0, 600);
    signedType["Type"] = 2;
    EXPECT_FALSE(BatteryReader::read(describeUPowerDevices({signedType})));

    // Online sent as an unsigned number is not read as a bool, so the first description reports
    // battery power.
    QVariantMap onlineAsNumber = linePower(true);
    onlineAsNumber["Online"] = 1U;
    EXPECT_EQ(describeUPowerDevices({onlineAsNumber, laptopBattery(50, 2, 0, 0)}).at(0).powerSourceState,
              "Battery Power");
}

namespace {

class UPowerSourcesTest : public testing::Test {
  protected:
    // The bus calls below need a core application instance. The ASSERT stops the test at once when
    // the private bus daemon is missing.
    void SetUp() override {
        ensureCoreApplication();
        ASSERT_TRUE(bus_.running()) << "dbus-daemon could not be started";
    }
    PrivateSessionBus bus_;
};

} // namespace

TEST_F(UPowerSourcesTest, ReadsTheDevicesOverTheBus) {
    FakeUPower upower(bus_);
    // 9000 s to empty gives 150 minutes, and the adapter being online makes the third field true.
    upower.setDevices({{kAC, linePower(true)}, {kBAT0, laptopBattery(81, 2, 9000, 0)}});
    UPowerSources sources(bus_.connect(QStringLiteral("client")));
    EXPECT_TRUE(sources.answers());
    EXPECT_EQ(BatteryReader::read(sources.read()), (BatteryState{81, false, true, 150}));

    // A device answering with the wrong type is left out; the rest still count.
    upower.setDevices({{kAC, std::nullopt}, {kBAT0, laptopBattery(81, 2, 9000, 0)}});
    // A fresh reader on its own connection reads the changed set, so the third field falls to
    // false even though BAT0 is unchanged.
    UPowerSources again(bus_.connect(QStringLiteral("client 2")));
    EXPECT_EQ(BatteryReader::read(again.read()), (BatteryState{81, false, false, 150}));
}

TEST_F(UPowerSourcesTest, WithoutUPowerNothingAnswers) {
    UPowerSources sources(bus_.connect(QStringLiteral("client")));
    EXPECT_FALSE(sources.answers());
    EXPECT_TRUE(sources.read().empty());
}

TEST_F(UPowerSourcesTest, FollowsTheBatteryShownAndTheAdapterOnTheMainThread) {
    FakeUPower upower(bus_);
    QVariantMap second = laptopBattery(30, 2, 3600, 0);
    second["NativePath"] = QStringLiteral("BAT1");
    // BAT0 charges with 600 s to full, so the first read is 81 percent, charging, online, 10
    // minutes. BAT1 gets its own native path so it is a separate battery.
    upower.setDevices({{kAC, linePower(true)},
                       {kBAT0, laptopBattery(81, 1, 0, 600)},
                       {kMouse, mouseBattery()},
                       {kBAT1, second}});
    const QDBusConnection client = bus_.connect(QStringLiteral("client"));
    UPowerSources sources(client);
    ASSERT_EQ(BatteryReader::read(sources.read()), (BatteryState{81, true, true, 10}));
    int changes = 0;
    bool onMainThread = true;
    const auto mainThread = std::this_thread::get_id();
    // Counts each notice and keeps false for good once any call came from another thread.
    ASSERT_TRUE(sources.watch([&] {
        ++changes;
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    }));
    // The subscriptions have reached the bus.
    deliverPending(client, client);

    // The signals carry the new values; nothing more is asked.
    upower.stall();
    upower.emitPropertiesChanged(kBAT0, {{"Percentage", 82.0}});
    // Once the fake is stalled, only the signal's own payload can have carried 82 into the read.
    ASSERT_TRUE(spinUntil([&] { return changes == 1; }));
    EXPECT_EQ(BatteryReader::read(sources.read()), (BatteryState{82, true, true, 10}));

    // The mouse and the second battery are not shown: no call, but their values are kept.
    upower.emitPropertiesChanged(kMouse, {{"Percentage", 40.0}});
    upower.emitPropertiesChanged(kBAT1, {{"Percentage", 29.0}});
    // Delivering everything the fake sent lets the test check at once that no callback came,
    // instead of waiting.
    deliverPending(upower.connection(), client);
    EXPECT_EQ(changes, 1);

    // The adapter pulled: the line power and the battery both tell.
    upower.emitPropertiesChanged(kAC, {{"Online", false}});
    upower.emitPropertiesChanged(kBAT0, {{"State", 2U}, {"TimeToFull", 0LL}, {"TimeToEmpty", 7260LL}});
    // Two signals may produce one or two notices, so this waits for at least two. It then waits
    // separately for the merged state, since a notice can arrive before the second signal is
    // applied.
    ASSERT_TRUE(spinUntil([&] { return changes >= 2; }));
    ASSERT_TRUE(spinUntil([&] {
        return BatteryReader::read(sources.read()) == BatteryState{82, false, false, 121};
    }));

    // The battery shown taken out: the second one shows, as it last was.
    const int before = changes;
    // BAT1's kept 29 percent and its 3600 s to empty give 29, not charging, 60 minutes. The
    // adapter stays offline from the earlier signal.
    upower.emitDeviceRemoved(kBAT0);
    ASSERT_TRUE(spinUntil([&] { return changes > before; }));
    EXPECT_EQ(BatteryReader::read(sources.read()), (BatteryState{29, false, false, 60}));
    EXPECT_TRUE(onMainThread);
}

TEST_F(UPowerSourcesTest, ABatteryAddedIsAskedForWithoutWaiting) {
    FakeUPower upower(bus_);
    upower.setDevices({{kAC, linePower(true)}, {kMouse, mouseBattery()}});
    const QDBusConnection client = bus_.connect(QStringLiteral("client"));
    UPowerSources sources(client);
    // Only a mouse battery is listed, so there is no state yet.
    ASSERT_EQ(BatteryReader::read(sources.read()), std::nullopt);
    int changes = 0;
    ASSERT_TRUE(sources.watch([&] { ++changes; }));
    deliverPending(client, client);

    upower.setDevices(
        {{kAC, linePower(true)}, {kMouse, mouseBattery()}, {kBAT0, laptopBattery(64, 1, 0, 1200)}});
    // The fake is not stalled here, so the reader can fetch BAT0's properties when told it was
    // added. 1200 s to full gives 20 minutes.
    upower.emitDeviceAdded(kBAT0);
    ASSERT_TRUE(spinUntil([&] { return changes == 1; }));
    EXPECT_EQ(BatteryReader::read(sources.read()), (BatteryState{64, true, true, 20}));
}

// UPower's summary device signals every change but is not a device of its list: it never shows as
// a second battery, even once the real one is gone.
TEST_F(UPowerSourcesTest, TheSummaryDeviceIsNotABattery) {
    FakeUPower upower(bus_);
    upower.setDevices({{kAC, linePower(true)}});
    // The display device answers calls and sends signals, but it is absent from the device list.
    upower.setUnlisted({{kDisplayDevice, laptopBattery(99, 2, 9000, 0)}});
    const QDBusConnection client = bus_.connect(QStringLiteral("client"));
    UPowerSources sources(client);
    ASSERT_EQ(BatteryReader::read(sources.read()), std::nullopt);
    ASSERT_TRUE(sources.watch([] {}));
    deliverPending(client, client);

    // Answers come in the order asked: once the battery added is in, the summary would be too.
    upower.setDevices({{kAC, linePower(true)}, {kBAT1, laptopBattery(30, 2, 3600, 0)}});
    upower.emitPropertiesChanged(kDisplayDevice, {{"Percentage", 99.0}});
    upower.emitDeviceAdded(kBAT1);
    // A size of one shows that the display device's signal did not add it beside BAT1.
    ASSERT_TRUE(spinUntil([&] { return !sources.read().empty(); }));
    EXPECT_EQ(sources.read().size(), 1u);
    // 30 percent discharging with 3600 s left gives 60 minutes, while the adapter still reads
    // online.
    EXPECT_EQ(BatteryReader::read(sources.read()), (BatteryState{30, false, true, 60}));
}

// Started before UPower answered, the first read finds nothing; the first signal of UPower then
// brings every device it lists, the adapter too, not only the one that signalled.
TEST_F(UPowerSourcesTest, AStartWithoutAnAnswerIsMendedByTheFirstSignal) {
    const QDBusConnection client = bus_.connect(QStringLiteral("client"));
    // No fake UPower exists yet, so the reader starts empty, and watch must still succeed.
    UPowerSources sources(client);
    EXPECT_TRUE(sources.read().empty());
    int changes = 0;
    ASSERT_TRUE(sources.watch([&] { ++changes; }));
    deliverPending(client, client);

    FakeUPower upower(bus_);
    upower.setDevices({{kAC, linePower(true)}, {kBAT0, laptopBattery(81, 2, 9000, 0)}});
    upower.emitPropertiesChanged(kBAT0, {{"Percentage", 81.0}});
    // The expected state needs both the adapter and BAT0, which shows the whole list was fetched
    // after that one signal.
    ASSERT_TRUE(spinUntil([&] {
        return BatteryReader::read(sources.read()) == BatteryState{81, false, true, 150};
    }));
    EXPECT_GE(changes, 1);
}
