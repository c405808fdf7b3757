#include "platform/SystemAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace orlavo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read wraps the value in one more variant than ReadOne; either may arrive.
QVariant unwrap(QVariant value) {
    for (int depth = 0; depth < 4 && value.typeId() == qMetaTypeId<QDBusVariant>(); ++depth) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

} // namespace

SystemAppearance::SystemAppearance(QObject* parent)
    : SystemAppearance(QDBusConnection::sessionBus(), parent) {}

SystemAppearance::SystemAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        palette_ = fromWindowColor(QGuiApplication::palette().color(QPalette::Window));
        application->installEventFilter(this);
    }
    current_ = palette_;
    if (bus_.isConnected()) {
        bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QDBusMessage)));
        askPortal(QStringLiteral("ReadOne"));
    }
}

Appearance SystemAppearance::current() const {
    return current_;
}

std::optional<Appearance> SystemAppearance::fromColorScheme(quint32 scheme) {
    switch (scheme) {
    case 1:
        return Appearance::dark;
    case 2:
        return Appearance::light;
    default:
        return std::nullopt;
    }
}

Appearance SystemAppearance::fromWindowColor(const QColor& window) {
    return window.lightness() < 128 ? Appearance::dark : Appearance::light;
}

void SystemAppearance::askPortal(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusMessage reply = answer->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    takePortalValue(reply.arguments().constFirst());
                } else if (method == QLatin1String("ReadOne")) {
                    // Portals before version 2 have only Read.
                    askPortal(QStringLiteral("Read"));
                }
            });
}

void SystemAppearance::takePortalValue(const QVariant& value) {
    const QVariant scheme = unwrap(value);
    portal_ = scheme.typeId() == QMetaType::UInt ? fromColorScheme(scheme.toUInt()) : std::nullopt;
    update();
}

void SystemAppearance::settingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() == 3 && arguments[0].toString() == kGroup && arguments[1].toString() == kKey) {
        takePortalValue(arguments[2]);
    }
}

bool SystemAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        palette_ = fromWindowColor(QGuiApplication::palette().color(QPalette::Window));
        update();
    }
    return QObject::eventFilter(watched, event);
}

void SystemAppearance::update() {
    const Appearance next = portal_.value_or(palette_);
    if (next != current_) {
        current_ = next;
        emit changed(current_);
    }
}

} // namespace orlavo
