#include "platform/UPowerSources.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QObject>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace orlavo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kInterface = QStringLiteral("org.freedesktop.UPower");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// UPower's summary of the batteries: it signals every change but is not in the device list, and
// listing it too would show one battery twice.
const QString kDisplayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

// UPower's device kinds and battery states.
constexpr uint kLinePower = 1;
constexpr uint kBattery = 2;
constexpr uint kCharging = 1;

// A machine lists a handful of devices; a bus that offers more is not worth the time.
constexpr qsizetype kMaxDevices = 64;

template <typename T>
std::optional<T> typedValue(const QVariantMap& map, const char* key, QMetaType::Type type) {
    const QVariant value = map.value(QLatin1String(key));
    if (value.typeId() != type) {
        return std::nullopt;
    }
    return value.value<T>();
}

std::optional<std::int64_t> minutesFromSeconds(const QVariantMap& device, const char* key) {
    const auto seconds = typedValue<qlonglong>(device, key, QMetaType::LongLong);
    if (!seconds || *seconds <= 0) {
        return std::nullopt;
    }
    return *seconds / 60;
}

// A battery the computer runs on, as opposed to a mouse's or a phone's.
bool powersTheComputer(const QVariantMap& device) {
    return typedValue<uint>(device, "Type", QMetaType::UInt) == kBattery &&
           typedValue<bool>(device, "PowerSupply", QMetaType::Bool) == true &&
           typedValue<bool>(device, "IsPresent", QMetaType::Bool) != false;
}

bool isLinePower(const QVariantMap& device) {
    return typedValue<uint>(device, "Type", QMetaType::UInt) == kLinePower;
}

QDBusMessage enumerateDevices() {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("EnumerateDevices"));
}

// The device paths of an answer to EnumerateDevices; none for an error or an unlikely long list.
std::optional<QList<QDBusObjectPath>> listedPaths(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("ao")) {
        return std::nullopt;
    }
    auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    if (paths.size() > kMaxDevices) {
        return std::nullopt;
    }
    return paths;
}

} // namespace

std::vector<PowerSourceDescription> describeUPowerDevices(const std::vector<QVariantMap>& devices) {
    bool anyLinePower = false;
    bool online = false;
    for (const QVariantMap& device : devices) {
        if (isLinePower(device)) {
            anyLinePower = true;
            online = online || typedValue<bool>(device, "Online", QMetaType::Bool) == true;
        }
    }
    std::vector<PowerSourceDescription> sources;
    for (const QVariantMap& device : devices) {
        if (!powersTheComputer(device)) {
            continue;
        }
        PowerSourceDescription source;
        source.type = PowerSourceDescription::internalBattery;
        if (const auto percentage = typedValue<double>(device, "Percentage", QMetaType::Double)) {
            source.currentCapacity = *percentage;
            source.maxCapacity = 100;
        }
        if (const auto state = typedValue<uint>(device, "State", QMetaType::UInt)) {
            source.isCharging = *state == kCharging;
        }
        if (anyLinePower) {
            source.powerSourceState =
                std::string(online ? PowerSourceDescription::acPower : PowerSourceDescription::batteryPower);
        }
        source.timeToFullCharge = minutesFromSeconds(device, "TimeToFull");
        source.timeToEmpty = minutesFromSeconds(device, "TimeToEmpty");
        sources.push_back(std::move(source));
    }
    return sources;
}

// UPower's devices in its order, kept up to date on the main thread from its signals.
class UPowerSources::Devices : public QObject {
    Q_OBJECT
  public:
    Devices(QDBusConnection bus, std::chrono::milliseconds timeout)
        : bus_(std::move(bus)), timeout_(timeout) {}

    QDBusConnection& bus() { return bus_; }
    bool loaded() const { return loaded_; }
    bool following() const { return following_; }
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // Signals from here on are taken in, so none is missed between the first answer and them.
    void follow() {
        if (subscribed_) {
            return;
        }
        subscribed_ = true;
        // Any property of any device, and devices coming and going.
        const bool properties =
            bus_.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
        const bool added = bus_.connect(kService, kPath, kInterface, QStringLiteral("DeviceAdded"), this,
                                        SLOT(deviceAdded(QDBusObjectPath)));
        const bool removed = bus_.connect(kService, kPath, kInterface, QStringLiteral("DeviceRemoved"), this,
                                          SLOT(deviceRemoved(QDBusObjectPath)));
        following_ = properties && added && removed;
    }

    // The list UPower gave when asked whether it answers, so the first read needn't ask again.
    void setListed(QDBusMessage reply) { listed_ = std::move(reply); }

    // The first answer, waited for: every call together takes until the deadline at most. What
    // doesn't answer in time is asked again in the background, so a slow start mends itself.
    void load(std::chrono::steady_clock::time_point deadline) {
        loaded_ = true;
        const auto timeLeft = [&]() -> int {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            return static_cast<int>(left.count());
        };
        const QDBusMessage list = listed_
                                      ? *std::exchange(listed_, std::nullopt)
                                      : bus_.call(enumerateDevices(), QDBus::Block, std::max(timeLeft(), 1));
        if (list.type() != QDBusMessage::ReplyMessage) {
            relist();
            return;
        }
        const auto paths = listedPaths(list);
        if (!paths) {
            return;
        }
        for (const QDBusObjectPath& path : *paths) {
            const int left = timeLeft();
            if (left <= 0) {
                devices_.clear();
                relist();
                return;
            }
            const QDBusMessage reply = bus_.call(getAll(path.path()), QDBus::Block, left);
            // A device that went away between the two calls is simply not listed.
            if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("a{sv}")) {
                devices_.push_back({path.path(), qdbus_cast<QVariantMap>(reply.arguments().at(0))});
            }
        }
    }

    std::vector<QVariantMap> list() const {
        std::vector<QVariantMap> properties;
        properties.reserve(devices_.size());
        for (const Device& device : devices_) {
            properties.push_back(device.properties);
        }
        return properties;
    }

  public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& values,
                           const QStringList& invalidated, const QDBusMessage& message) {
        if (interface != kDeviceInterface) {
            return;
        }
        const QString path = message.path();
        const auto device = find(path);
        if (device == devices_.end()) {
            // Missed at the start, or its announcement is still on the way: only what UPower
            // lists is a device.
            if (path != kDisplayDevice) {
                relist();
            }
            return;
        }
        const QString shownBefore = shownBattery();
        for (auto value = values.begin(); value != values.end(); ++value) {
            device->properties.insert(value.key(), value.value());
        }
        if (!invalidated.isEmpty()) {
            ask(path);
        }
        if (concerns(*device, shownBefore)) {
            notify();
        }
    }

    void deviceAdded(const QDBusObjectPath& path) {
        if (find(path.path()) == devices_.end()) {
            ask(path.path());
        }
    }

    void deviceRemoved(const QDBusObjectPath& path) {
        const auto found = find(path.path());
        if (found == devices_.end()) {
            return;
        }
        const bool concerned = isLinePower(found->properties) || found->path == shownBattery();
        devices_.erase(found);
        if (concerned) {
            notify();
        }
    }

  private:
    struct Device {
        QString path;
        QVariantMap properties;
    };

    static QDBusMessage getAll(const QString& path) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
        get << kDeviceInterface;
        return get;
    }

    std::vector<Device>::iterator find(const QString& path) {
        return std::find_if(devices_.begin(), devices_.end(),
                            [&](const Device& device) { return device.path == path; });
    }

    // The battery a reading reports: the first battery of the computer with a charge.
    QString shownBattery() const {
        for (const Device& device : devices_) {
            if (powersTheComputer(device.properties) &&
                typedValue<double>(device.properties, "Percentage", QMetaType::Double)) {
                return device.path;
            }
        }
        return {};
    }

    bool concerns(const Device& device, const QString& shownBefore) const {
        return isLinePower(device.properties) || device.path == shownBefore || device.path == shownBattery();
    }

    // Asks for UPower's list without waiting, and for every device in it not known yet.
    void relist() {
        if (relisting_) {
            return;
        }
        relisting_ = true;
        auto* watcher = new QDBusPendingCallWatcher(
            bus_.asyncCall(enumerateDevices(), static_cast<int>(timeout_.count())), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            relisting_ = false;
            const auto paths = listedPaths(watcher->reply());
            if (!paths) {
                return;
            }
            for (const QDBusObjectPath& path : *paths) {
                if (find(path.path()) == devices_.end()) {
                    ask(path.path());
                }
            }
        });
    }

    // Asks for one device's properties without waiting; a new device goes last, as in UPower's list.
    void ask(const QString& path) {
        if (devices_.size() >= static_cast<std::size_t>(kMaxDevices) || !asking_.insert(path).second) {
            return;
        }
        auto* watcher = new QDBusPendingCallWatcher(
            bus_.asyncCall(getAll(path), static_cast<int>(timeout_.count())), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path] {
            watcher->deleteLater();
            asking_.erase(path);
            const QDBusMessage reply = watcher->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}")) {
                return;
            }
            const QString shownBefore = shownBattery();
            auto device = find(path);
            if (device == devices_.end()) {
                devices_.push_back({path, {}});
                device = std::prev(devices_.end());
            }
            device->properties = qdbus_cast<QVariantMap>(reply.arguments().at(0));
            if (concerns(*device, shownBefore)) {
                notify();
            }
        });
    }

    // Once per turn of the event loop: one change of the battery arrives as several signals.
    void notify() {
        if (pending_ || !changed_) {
            return;
        }
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                changed_();
            },
            Qt::QueuedConnection);
    }

    QDBusConnection bus_;
    std::chrono::milliseconds timeout_;
    std::vector<Device> devices_;
    std::set<QString> asking_;
    std::optional<QDBusMessage> listed_;
    std::function<void()> changed_;
    bool relisting_ = false;
    bool loaded_ = false;
    bool subscribed_ = false;
    bool following_ = false;
    bool pending_ = false;
};

UPowerSources::UPowerSources(QDBusConnection bus, std::chrono::milliseconds timeout)
    : timeout_(timeout), devices_(std::make_unique<Devices>(std::move(bus), timeout)) {}

UPowerSources::~UPowerSources() = default;

bool UPowerSources::answers() {
    // The read that follows shares this call's time, so asking first costs no extra wait.
    sharedDeadline_ = std::chrono::steady_clock::now() + timeout_;
    QDBusMessage reply =
        devices_->bus().call(enumerateDevices(), QDBus::Block, static_cast<int>(timeout_.count()));
    const bool answered =
        reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("ao");
    if (!devices_->loaded()) {
        devices_->setListed(std::move(reply));
    }
    return answered;
}

std::vector<PowerSourceDescription> UPowerSources::read() {
    if (!devices_->loaded()) {
        devices_->follow();
        devices_->load(sharedDeadline_.value_or(std::chrono::steady_clock::now() + timeout_));
        sharedDeadline_.reset();
    }
    return describeUPowerDevices(devices_->list());
}

bool UPowerSources::watch(std::function<void()> changed) {
    devices_->follow();
    devices_->setChanged(std::move(changed));
    return devices_->following();
}

} // namespace orlavo

#include "UPowerSources.moc"
