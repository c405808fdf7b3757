/*
 * A fake UPower daemon for tests, run on a private session bus over the connection named
 * fake-upower. One object at the daemon's path answers EnumerateDevices with the listed device
 * paths. A second object serves every path below the devices path and answers Properties.GetAll
 * from the listed devices, then from the unlisted ones, and otherwise with an UnknownObject error.
 * Both handlers run on their FakeBusObject threads, so the test thread's setters, the device lists
 * and the stall flag all share mutex_. Signals go straight out on the connection, apart from any
 * handler.
 */
#pragma once

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "support/PrivateSessionBus.h"

namespace orlavo::test {

// Device properties as UPower sends them, with their D-Bus types (u, b, d, x, s).
inline QVariantMap linePower(bool online) {
    // The unsigned literals make Type and State marshal as D-Bus u and 0.0 as d; a plain 1 or 0
    // would become a signed int.
    return {{"NativePath", QStringLiteral("AC")},
            {"Type", 1U},
            {"PowerSupply", true},
            {"Online", online},
            {"Percentage", 0.0},
            {"State", 0U}};
}

// The qlonglong parameters make TimeToEmpty and TimeToFull marshal as x, and percentage marshals
// as d; Energy and EnergyFull are fixed.
inline QVariantMap laptopBattery(double percentage, uint state, qlonglong toEmpty, qlonglong toFull) {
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

// A wireless mouse's battery, which is not a power supply of the computer.
inline QVariantMap mouseBattery() {
    // PowerSupply is false here, which is what sets this device apart from the laptop battery.
    return {{"NativePath", QStringLiteral("hidpp_battery_0")},
            {"Type", 5U},
            {"PowerSupply", false},
            {"IsPresent", true},
            {"Percentage", 55.0},
            {"State", 2U}};
}

// A UPower daemon of the test's own on a private bus; it answers from threads of its own.
class FakeUPower {
  public:
    // The handlers are set before each serve call, so each object can answer as soon as it is
    // registered; the service name is registered last, so a client that watches for the name finds
    // both objects in place.
    explicit FakeUPower(PrivateSessionBus& bus) : connection_(bus.connect(QStringLiteral("fake-upower"))) {
        daemon_.on(QStringLiteral("org.freedesktop.UPower.EnumerateDevices"),
                   [this](const QDBusMessage& call) {
                       // setDevices and stall may run on the test thread while this runs on the
                       // daemon object's thread.
                       std::lock_guard lock(mutex_);
                       if (stalled_) {
                           // An invalid message makes FakeBusObject send nothing, so the caller
                           // waits until its own timeout.
                           return QDBusMessage();
                       }
                       QList<QDBusObjectPath> paths;
                       for (const auto& [path, properties] : devices_) {
                           paths << QDBusObjectPath(path);
                       }
                       // The reply is an array of object paths in the order given to setDevices; a
                       // path listed twice is sent twice.
                       return call.createReply(QVariant::fromValue(paths));
                   });
        daemon_.serve(connection_, QStringLiteral("/org/freedesktop/UPower"));
        deviceObjects_.on(QStringLiteral("org.freedesktop.DBus.Properties.GetAll"),
                          [this](const QDBusMessage& call) {
                              std::lock_guard lock(mutex_);
                              if (stalled_) {
                                  return QDBusMessage();
                              }
                              // Listed devices are searched first, so a path in both lists answers
                              // with its listed properties, and the first of any duplicates wins.
                              for (const auto& [path, properties] : devices_) {
                                  if (path == call.path()) {
                                      if (!properties.has_value()) {
                                          // A nullopt entry answers with a string, so a client
                                          // that expects a dictionary gets the wrong type.
                                          return call.createReply(QStringLiteral("not a dictionary"));
                                      }
                                      return call.createReply(*properties);
                                  }
                              }
                              for (const auto& [path, properties] : unlisted_) {
                                  if (path == call.path()) {
                                      return call.createReply(properties);
                                  }
                              }
                              // A path in neither list gets the UnknownObject error with an empty
                              // message.
                              return call.createErrorReply(
                                  QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QString());
                          });
        // SubPath routes every path below the devices path, such as kBAT0, to this one object,
        // which is why the handler compares call.path().
        deviceObjects_.serve(connection_, QStringLiteral("/org/freedesktop/UPower/devices"),
                             QDBusConnection::SubPath);
        connection_.registerService(QStringLiteral("org.freedesktop.UPower"));
    }

    // nullopt: the device answers with the wrong type.
    void setDevices(std::vector<std::pair<QString, std::optional<QVariantMap>>> devices) {
        std::lock_guard lock(mutex_);
        // The new list applies from the next call on; no signal is sent, so tests announce changes
        // with emitDeviceAdded or emitDeviceRemoved.
        devices_ = std::move(devices);
    }

    // Devices that answer for their properties but are not in the device list.
    void setUnlisted(std::vector<std::pair<QString, QVariantMap>> devices) {
        std::lock_guard lock(mutex_);
        unlisted_ = std::move(devices);
    }

    // From now on no call gets an answer; signals still go out.
    void stall() {
        std::lock_guard lock(mutex_);
        // Nothing clears the flag, so the daemon stays silent for the rest of this object's life.
        stalled_ = true;
    }

    // The device's new values, as UPower sends them.
    void emitPropertiesChanged(const QString& path, const QVariantMap& values = {{"Percentage", 51.0}}) {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        // The body has the PropertiesChanged form: the interface name, the changed values, then an
        // empty list of invalidated names.
        signal << QStringLiteral("org.freedesktop.UPower.Device") << values << QStringList();
        connection_.send(signal);
    }

    void emitDeviceAdded(const QString& path) { emitDeviceSignal(QStringLiteral("DeviceAdded"), path); }
    void emitDeviceRemoved(const QString& path) { emitDeviceSignal(QStringLiteral("DeviceRemoved"), path); }

    const QDBusConnection& connection() const { return connection_; }

  private:
    void emitDeviceSignal(const QString& member, const QString& path) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/UPower"),
                                                         QStringLiteral("org.freedesktop.UPower"), member);
        // Wrapping the path as QDBusObjectPath makes it marshal as o rather than as a string.
        signal << QVariant::fromValue(QDBusObjectPath(path));
        connection_.send(signal);
    }

    // Owns the service name and both registered objects; PrivateSessionBus disconnects it by name
    // when the bus is destroyed.
    QDBusConnection connection_;
    FakeBusObject daemon_;
    FakeBusObject deviceObjects_;
    std::mutex mutex_;
    std::vector<std::pair<QString, std::optional<QVariantMap>>> devices_;
    std::vector<std::pair<QString, QVariantMap>> unlisted_;
    // Read and written only under mutex_.
    bool stalled_ = false;
};

// Every one of these lies below the devices path, so calls to it reach deviceObjects_.
inline const QString kAC = QStringLiteral("/org/freedesktop/UPower/devices/line_power_AC");
inline const QString kBAT0 = QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT0");
inline const QString kBAT1 = QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT1");
inline const QString kDisplayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
inline const QString kMouse = QStringLiteral("/org/freedesktop/UPower/devices/mouse_hidpp_battery_0");

} // namespace orlavo::test
