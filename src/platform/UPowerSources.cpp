#include "platform/UPowerSources.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>

#include <optional>

namespace orlavo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kInterface = QStringLiteral("org.freedesktop.UPower");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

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

} // namespace

std::vector<PowerSourceDescription> describeUPowerDevices(const std::vector<QVariantMap>& devices) {
    bool anyLinePower = false;
    bool online = false;
    for (const QVariantMap& device : devices) {
        if (typedValue<uint>(device, "Type", QMetaType::UInt) == kLinePower) {
            anyLinePower = true;
            online = online || typedValue<bool>(device, "Online", QMetaType::Bool) == true;
        }
    }
    std::vector<PowerSourceDescription> sources;
    for (const QVariantMap& device : devices) {
        if (typedValue<uint>(device, "Type", QMetaType::UInt) != kBattery ||
            typedValue<bool>(device, "PowerSupply", QMetaType::Bool) != true ||
            typedValue<bool>(device, "IsPresent", QMetaType::Bool) == false) {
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

// Receives UPower's change signals and passes them on once per turn of the event loop: one
// change of the battery arrives as several signals.
class UPowerSources::Signals : public QObject {
    Q_OBJECT
  public:
    explicit Signals(std::function<void()> changed) : changed_(std::move(changed)) {}

  public Q_SLOTS:
    void notify() {
        if (pending_) {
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

  private:
    std::function<void()> changed_;
    bool pending_ = false;
};

UPowerSources::UPowerSources(QDBusConnection bus, std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout) {}

UPowerSources::~UPowerSources() = default;

bool UPowerSources::answers() {
    // The read that follows shares this call's time, so asking first costs no extra wait.
    sharedDeadline_ = std::chrono::steady_clock::now() + timeout_;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("EnumerateDevices"));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, static_cast<int>(timeout_.count()));
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("ao");
}

std::vector<PowerSourceDescription> UPowerSources::read() {
    const auto deadline = sharedDeadline_.value_or(std::chrono::steady_clock::now() + timeout_);
    sharedDeadline_.reset();
    const auto timeLeft = [&]() -> int {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return static_cast<int>(left.count());
    };

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("EnumerateDevices"));
    const QDBusMessage list = bus_.call(call, QDBus::Block, std::max(timeLeft(), 1));
    if (list.type() != QDBusMessage::ReplyMessage || list.signature() != QLatin1String("ao")) {
        return {};
    }
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(list.arguments().at(0));
    if (paths.size() > kMaxDevices) {
        return {};
    }
    std::vector<QVariantMap> devices;
    for (const QDBusObjectPath& path : paths) {
        const int left = timeLeft();
        if (left <= 0) {
            return {};
        }
        QDBusMessage get =
            QDBusMessage::createMethodCall(kService, path.path(), kProperties, QStringLiteral("GetAll"));
        get << kDeviceInterface;
        const QDBusMessage reply = bus_.call(get, QDBus::Block, left);
        // A device that went away between the two calls is simply not listed.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}")) {
            continue;
        }
        devices.push_back(qdbus_cast<QVariantMap>(reply.arguments().at(0)));
    }
    return describeUPowerDevices(devices);
}

bool UPowerSources::watch(std::function<void()> changed) {
    signals_ = std::make_unique<Signals>(std::move(changed));
    // Any property of any device, and devices coming and going.
    const bool properties = bus_.connect(kService, QString(), kProperties,
                                         QStringLiteral("PropertiesChanged"), signals_.get(), SLOT(notify()));
    const bool added = bus_.connect(kService, kPath, kInterface, QStringLiteral("DeviceAdded"),
                                    signals_.get(), SLOT(notify()));
    const bool removed = bus_.connect(kService, kPath, kInterface, QStringLiteral("DeviceRemoved"),
                                      signals_.get(), SLOT(notify()));
    return properties && added && removed;
}

} // namespace orlavo

#include "UPowerSources.moc"
