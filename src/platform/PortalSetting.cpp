/*
 * Reads one portal setting asynchronously and reports each value it gets through valueChanged. The
 * first value comes from a ReadOne call that falls back to Read; later ones come from every
 * SettingChanged signal naming the same group and key. Both paths go through take, which strips
 * the D-Bus variant wrappers. Nothing happens on a bus that is not connected.
 */
#include "platform/PortalSetting.h"

#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace orlavo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Read wraps the value in one more variant than ReadOne; either may arrive.
QVariant unwrap(QVariant value) {
    // Each step removes one QDBusVariant layer; Read's answer needs two, and the cap of four ends
    // the loop on a deeper value.
    for (int depth = 0; depth < 4 && value.typeId() == qMetaTypeId<QDBusVariant>(); ++depth) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

} // namespace

PortalSetting::PortalSetting(const QDBusConnection& bus, QString group, QString key, QObject* parent)
    : QObject(parent), bus_(bus), group_(std::move(group)), key_(std::move(key)) {
    if (!bus_.isConnected()) {
        return;
    }
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QDBusMessage)));
    ask(QStringLiteral("ReadOne"));
}

void PortalSetting::ask(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << group_ << key_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* answer) {
                // Uses deleteLater rather than delete, since the watcher is still emitting this
                // signal.
                answer->deleteLater();
                const QDBusMessage reply = answer->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    take(reply.arguments().constFirst());
                } else if (method == QLatin1String("ReadOne")) {
                    // Portals before version 2 have only Read.
                    ask(QStringLiteral("Read"));
                }
            });
}

void PortalSetting::take(const QVariant& value) {
    emit valueChanged(unwrap(value));
}

void PortalSetting::settingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // SettingChanged carries namespace, key and value; signals for other settings are ignored.
    if (arguments.size() == 3 && arguments[0].toString() == group_ && arguments[1].toString() == key_) {
        take(arguments[2]);
    }
}

} // namespace orlavo
