#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QStringList>

#include <thread>

#include "platform/UPowerSources.h"
#include "support/PrivateSessionBus.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

// Device properties as UPower sends them, with their D-Bus types (u, b, d, x, s).
QVariantMap linePower(bool online) {
    return {{"NativePath", QStringLiteral("AC")},
            {"Type", 1U},
            {"PowerSupply", true},
            {"Online", online},
            {"Percentage", 0.0},
            {"State", 0U}};
}

QVariantMap laptopBattery(double percentage, uint state, qlonglong toEmpty, qlonglong toFull) {
    return {{"NativePath", QStringLiteral("BAT0")},
            {"Vendor", QStringLiteral("SMP")},
            {"Type", 2U},
            {"PowerSupply", true},
            {"IsPresent", true},
            {"Percentage", percentage},
            {"Energy", 41.3},
            {"EnergyFull", 52.1},
            {"State", state},
            {"TimeToEmpty", toEmpty},
            {"TimeToFull", toFull},
            {"IsRechargeable", true}};
}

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

// A UPower daemon of the test's own on a private bus.
class FakeUPower {
  public:
    explicit FakeUPower(PrivateSessionBus& bus) : connection_(bus.connect(QStringLiteral("fake-upower"))) {
        daemon_.on(QStringLiteral("org.freedesktop.UPower.EnumerateDevices"),
                   [this](const QDBusMessage& call) {
                       std::lock_guard lock(mutex_);
                       QList<QDBusObjectPath> paths;
                       for (const auto& [path, properties] : devices_) {
                           paths << QDBusObjectPath(path);
                       }
                       return call.createReply(QVariant::fromValue(paths));
                   });
        daemon_.serve(connection_, QStringLiteral("/org/freedesktop/UPower"));
        deviceObjects_.on(QStringLiteral("org.freedesktop.DBus.Properties.GetAll"),
                          [this](const QDBusMessage& call) {
                              std::lock_guard lock(mutex_);
                              for (const auto& [path, properties] : devices_) {
                                  if (path == call.path()) {
                                      if (!properties.has_value()) {
                                          return call.createReply(QStringLiteral("not a dictionary"));
                                      }
                                      return call.createReply(*properties);
                                  }
                              }
                              return call.createErrorReply(
                                  QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QString());
                          });
        deviceObjects_.serve(connection_, QStringLiteral("/org/freedesktop/UPower/devices"),
                             QDBusConnection::SubPath);
        connection_.registerService(QStringLiteral("org.freedesktop.UPower"));
    }

    // nullopt: the device answers with the wrong type.
    void setDevices(std::vector<std::pair<QString, std::optional<QVariantMap>>> devices) {
        std::lock_guard lock(mutex_);
        devices_ = std::move(devices);
    }

    void emitPropertiesChanged(const QString& path) {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.freedesktop.UPower.Device") << QVariantMap{{"Percentage", 51.0}}
               << QStringList();
        connection_.send(signal);
    }

    void emitDeviceAdded(const QString& path) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/UPower"),
                                                         QStringLiteral("org.freedesktop.UPower"),
                                                         QStringLiteral("DeviceAdded"));
        signal << QVariant::fromValue(QDBusObjectPath(path));
        connection_.send(signal);
    }

  private:
    QDBusConnection connection_;
    FakeBusObject daemon_;
    FakeBusObject deviceObjects_;
    std::mutex mutex_;
    std::vector<std::pair<QString, std::optional<QVariantMap>>> devices_;
};

const QString kAC = QStringLiteral("/org/freedesktop/UPower/devices/line_power_AC");
const QString kBAT0 = QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT0");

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
