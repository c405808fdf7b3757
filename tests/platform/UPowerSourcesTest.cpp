#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QStringList>

#include <thread>

#include "platform/UPowerSources.h"
#include "support/FakeUPower.h"
#include "support/PrivateSessionBus.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

// A wireless mouse's battery, which is not a power supply of the computer.
QVariantMap mouse() {
    return {{"NativePath", QStringLiteral("hidpp_battery_0")},
            {"Type", 5U},
            {"PowerSupply", false},
            {"IsPresent", true},
            {"Percentage", 55.0},
            {"State", 2U}};
}

} // namespace

TEST(UPowerDevices, RecordedLaptops) {
    struct Case {
        const char* name;
        std::vector<QVariantMap> devices;
        std::optional<BatteryState> expected;
    };
    QVariantMap wirelessBattery = laptopBattery(12, 2, 600, 0);
    wirelessBattery["PowerSupply"] = false;
    QVariantMap absent = laptopBattery(0, 0, 0, 0);
    absent["IsPresent"] = false;
    const Case cases[] = {
        {"charging on the adapter",
         {linePower(true), laptopBattery(79.0, 1, 0, 2730)},
         BatteryState{79, true, true, 45}},
        {"discharging",
         {linePower(false), laptopBattery(47.5, 2, 7260, 0), mouse()},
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
        {"desktop", {linePower(true), mouse()}, std::nullopt},
        {"peripheral and absent batteries", {mouse(), wirelessBattery, absent}, std::nullopt},
        {"no line power listed", {laptopBattery(30, 2, 3600, 0)}, BatteryState{30, false, false, 60}},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatteryReader::read(describeUPowerDevices(c.devices)), c.expected) << c.name;
    }
}

TEST(UPowerDevices, IgnoresValuesOfTheWrongType) {
    QVariantMap battery = laptopBattery(64, 1, 0, 600);
    battery["State"] = QStringLiteral("charging");
    battery["TimeToFull"] = 600.0;
    EXPECT_EQ(BatteryReader::read(describeUPowerDevices({linePower(true), battery})),
              (BatteryState{64, false, true, std::nullopt}));

    QVariantMap stringPercent = laptopBattery(64, 1, 0, 600);
    stringPercent["Percentage"] = QStringLiteral("64");
    EXPECT_FALSE(BatteryReader::read(describeUPowerDevices({stringPercent})));

    QVariantMap signedType = laptopBattery(64, 1, 0, 600);
    signedType["Type"] = 2;
    EXPECT_FALSE(BatteryReader::read(describeUPowerDevices({signedType})));

    QVariantMap onlineAsNumber = linePower(true);
    onlineAsNumber["Online"] = 1U;
    EXPECT_EQ(describeUPowerDevices({onlineAsNumber, laptopBattery(50, 2, 0, 0)}).at(0).powerSourceState,
              "Battery Power");
}

namespace {

class UPowerSourcesTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureCoreApplication();
        ASSERT_TRUE(bus_.running()) << "dbus-daemon could not be started";
    }
    PrivateSessionBus bus_;
};

} // namespace

TEST_F(UPowerSourcesTest, ReadsTheDevicesOverTheBus) {
    FakeUPower upower(bus_);
    upower.setDevices({{kAC, linePower(false)}, {kBAT0, laptopBattery(81, 2, 9000, 0)}});
    UPowerSources sources(bus_.connect(QStringLiteral("client")));
    EXPECT_TRUE(sources.answers());
    EXPECT_EQ(BatteryReader::read(sources.read()), (BatteryState{81, false, false, 150}));

    // A device answering with the wrong type is left out; the rest still count.
    upower.setDevices({{kAC, std::nullopt}, {kBAT0, laptopBattery(81, 2, 9000, 0)}});
    EXPECT_EQ(BatteryReader::read(sources.read()), (BatteryState{81, false, false, 150}));
}

TEST_F(UPowerSourcesTest, WithoutUPowerNothingAnswers) {
    UPowerSources sources(bus_.connect(QStringLiteral("client")));
    EXPECT_FALSE(sources.answers());
    EXPECT_TRUE(sources.read().empty());
}

TEST_F(UPowerSourcesTest, FollowsChangeSignalsOnTheMainThread) {
    FakeUPower upower(bus_);
    upower.setDevices({{kAC, linePower(true)}, {kBAT0, laptopBattery(81, 1, 0, 600)}});
    const QDBusConnection client = bus_.connect(QStringLiteral("client"));
    UPowerSources sources(client);
    int changes = 0;
    bool onMainThread = true;
    const auto mainThread = std::this_thread::get_id();
    ASSERT_TRUE(sources.watch([&] {
        ++changes;
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    }));
    // The subscriptions have reached the bus.
    deliverPending(client, client);
    upower.emitPropertiesChanged(kBAT0);
    EXPECT_TRUE(spinUntil([&] { return changes >= 1; }));
    const int afterFirst = changes;
    upower.emitDeviceAdded(QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT1"));
    EXPECT_TRUE(spinUntil([&] { return changes > afterFirst; }));
    EXPECT_TRUE(onMainThread);
}
