/*
 * Decides light or dark from two sources: the palette, read at construction and again on every
 * ApplicationPaletteChange through an event filter on the application, and the portal's
 * colour-scheme value, which arrives through PortalSetting's valueChanged. update() merges the
 * two, letting a portal preference win, and emits changed only when the merged answer differs.
 */
#include "platform/SystemAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include "platform/PortalSetting.h"

namespace orlavo {

SystemAppearance::SystemAppearance(QObject* parent)
    : SystemAppearance(QDBusConnection::sessionBus(), parent) {}

SystemAppearance::SystemAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    // Without a QGuiApplication the cast gives null, so palette_ stays light and no event filter
    // is installed.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        palette_ = fromWindowColor(QGuiApplication::palette().color(QPalette::Window));
        application->installEventFilter(this);
    }
    // current_ starts from the palette because portal_ is empty until the portal answers, so
    // construction never emits changed.
    current_ = palette_;
    auto* setting = new PortalSetting(bus, QStringLiteral("org.freedesktop.appearance"),
                                      QStringLiteral("color-scheme"), this);
    connect(setting, &PortalSetting::valueChanged, this, &SystemAppearance::takePortalValue);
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
    // Lightness runs from 0 to 255, so a window colour of lightness 127 reads dark and one of 128
    // reads light.
    return window.lightness() < 128 ? Appearance::dark : Appearance::light;
}

void SystemAppearance::takePortalValue(const QVariant& scheme) {
    // A value of any other type counts as no preference, and the palette decides.
    portal_ = scheme.typeId() == QMetaType::UInt ? fromColorScheme(scheme.toUInt()) : std::nullopt;
    update();
}

bool SystemAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        palette_ = fromWindowColor(QGuiApplication::palette().color(QPalette::Window));
        update();
    }
    return QObject::eventFilter(watched, event);
}

void SystemAppearance::update() {
    // With portal value 1 the result is dark even under a light palette; with 0, portal_ is empty
    // and the palette's answer is used.
    const Appearance next = portal_.value_or(palette_);
    if (next != current_) {
        current_ = next;
        emit changed(current_);
    }
}

} // namespace orlavo
