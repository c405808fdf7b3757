/*
 * Decides whether motion should be reduced. The environment variable wins outright; otherwise the
 * portal's enable-animations value, delivered asynchronously through a PortalSetting, sets
 * reduce_, and changed is announced only when it flips.
 */
#include "platform/MotionPreference.h"

#include "platform/PortalSetting.h"

namespace orlavo {

bool MotionPreference::forcedByEnvironment() {
    return qgetenv("ORLAVO_REDUCE_MOTION") == "1";
}

PortalMotionPreference::PortalMotionPreference(QObject* parent)
    : PortalMotionPreference(QDBusConnection::sessionBus(), parent) {}

PortalMotionPreference::PortalMotionPreference(const QDBusConnection& bus, QObject* parent)
    : MotionPreference(parent), forced_(forcedByEnvironment()) {
    // When forced, no portal is asked at all, so reduceMotion stays true and changed is never
    // emitted.
    if (forced_) {
        return;
    }
    auto* setting = new PortalSetting(bus, QStringLiteral("org.gnome.desktop.interface"),
                                      QStringLiteral("enable-animations"), this);
    connect(setting, &PortalSetting::valueChanged, this, &PortalMotionPreference::takePortalValue);
}

bool PortalMotionPreference::reduceMotion() const {
    return forced_ || reduce_;
}

void PortalMotionPreference::takePortalValue(const QVariant& enabled) {
    // Anything but a boolean says nothing; animations then stay on.
    const bool reduce = enabled.typeId() == QMetaType::Bool && !enabled.toBool();
    if (reduce != reduce_) {
        reduce_ = reduce;
        emit changed(reduce_);
    }
}

} // namespace orlavo
