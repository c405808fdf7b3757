/*
 * Subscribes to logind's PrepareForSleep signal on the given bus and turns its waking edge into
 * the registered callback.
 */
#include "platform/SleepWatcher.h"

namespace orlavo {

LogindSleepWatcher::LogindSleepWatcher(const QDBusConnection& bus) {
    QDBusConnection connection = bus;
    // On an unconnected bus nothing subscribes, so no wake is ever reported.
    if (connection.isConnected()) {
        connection.connect(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"),
                           QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }
}

void LogindSleepWatcher::setOnWake(std::function<void()> onWake) {
    onWake_ = std::move(onWake);
}

// logind sends true before sleeping and false after waking.
void LogindSleepWatcher::prepareForSleep(bool sleeping) {
    // A wake before any handler is set is dropped, not kept for later.
    if (!sleeping && onWake_) {
        onWake_();
    }
}

} // namespace orlavo
