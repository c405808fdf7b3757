/*
 * Talks to MPRIS media players over D-Bus with blocking calls, each bounded by the configured
 * timeout. runningNames keeps the bus names carrying the MPRIS prefix, status reads a player's
 * Player properties into playback status, title and artists, and send invokes a playback method. A
 * call that fails or answers with an unexpected signature yields nullopt, and the helpers here
 * accept values only in the expected shape.
 */
#include "platform/MprisPlayers.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QStringList>
#include <QVariantMap>

namespace orlavo {

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Any program can own a player's name, so every value is checked before it is used.
std::optional<QVariantMap> dictionary(const QVariant& value) {
    // A property map may arrive already demarshalled as a QVariantMap or still as a raw
    // QDBusArgument; the signature check keeps qdbus_cast from reading an argument of another
    // shape.
    if (value.typeId() == QMetaType::QVariantMap) {
        return value.toMap();
    }
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("a{sv}")) {
            return qdbus_cast<QVariantMap>(argument);
        }
    }
    return std::nullopt;
}

// Takes the same two shapes as dictionary, for the artist list, which MPRIS sends as an array of
// strings.
std::optional<QStringList> stringList(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList();
    }
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("as")) {
            return qdbus_cast<QStringList>(argument);
        }
    }
    return std::nullopt;
}

std::optional<QString> string(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    // A missing key gives an invalid QVariant, which also fails this check, so absent and wrongly
    // typed entries both yield nullopt.
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

MprisPlayers::MprisPlayers(QDBusConnection bus, std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(static_cast<int>(timeout.count())) {}

std::optional<std::vector<std::string>> MprisPlayers::runningNames() {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeout_);
    // The signature check guarantees one string-list argument, so the at(0) below exists.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("as")) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const QString& name : reply.arguments().at(0).toStringList()) {
        if (name.startsWith(QLatin1String(kNamePrefix))) {
            names.push_back(name.toStdString());
        }
    }
    return names;
}

std::optional<MediaPlayers::Status> MprisPlayers::status(const std::string& busName) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(busName), kObjectPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    // GetAll takes the interface name as its only argument.
    call << kPlayerInterface;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeout_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}")) {
        return std::nullopt;
    }
    const auto properties = dictionary(reply.arguments().at(0));
    if (!properties) {
        return std::nullopt;
    }
    const auto playbackStatus = string(*properties, QStringLiteral("PlaybackStatus"));
    // PlaybackStatus is the one required property; without it the whole status is nullopt.
    if (!playbackStatus) {
        return std::nullopt;
    }
    Status result;
    result.playbackStatus = playbackStatus->toStdString();
    // A stopped player may send no metadata at all.
    if (const auto metadata = dictionary(properties->value(QStringLiteral("Metadata")))) {
        // A title that is missing or not a string becomes empty rather than failing the whole
        // status.
        result.title = string(*metadata, QStringLiteral("xesam:title")).value_or(QString()).toStdString();
        if (const auto artists = stringList(metadata->value(QStringLiteral("xesam:artist")))) {
            // Several artists are joined, e.g. ["A", "B"] becomes "A, B".
            result.artist = artists->join(QStringLiteral(", ")).toStdString();
        }
    }
    return result;
}

void MprisPlayers::send(const std::string& busName, Command command) {
    QString method;
    switch (command) {
    case Command::playPause:
        method = QStringLiteral("PlayPause");
        break;
    case Command::next:
        method = QStringLiteral("Next");
        break;
    case Command::previous:
        method = QStringLiteral("Previous");
        break;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(busName), kObjectPath,
                                                             kPlayerInterface, method);
    // Waited for, so the poll that follows sees the player's new state; the answer itself doesn't matter.
    bus_.call(call, QDBus::Block, timeout_);
}

} // namespace orlavo
