/*
 * Drives LogindSleepWatcher over a private session bus with a fake logind and a second sender.
 * Only a PrepareForSleep signal that carries false and comes from the connection owning
 * org.freedesktop.login1 calls the wake handler. A watcher on a bus that was never connected never
 * calls it.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>

#include "platform/SleepWatcher.h"
#include "support/PrivateSessionBus.h"
#include "support/WidgetApplication.h"

namespace orlavo {
namespace {

QDBusMessage prepareForSleep(bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    // The signal's single boolean argument is true as sleep begins and false once it has ended.
    signal << sleeping;
    return signal;
}

// logind on a bus of the test's own.
TEST(LogindSleepWatcher, WakesOnlyWhenLogindSaysTheSleepEnded) {
    test::ensureWidgetApplication();
    test::PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    QDBusConnection logind = bus.connect(QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));

    const QDBusConnection connection = bus.connect(QStringLiteral("watcher"));
    LogindSleepWatcher watcher(connection);
    int wakes = 0;
    watcher.setOnWake([&wakes] { ++wakes; });
    // The watcher's subscription has reached the bus.
    test::deliverPending(connection, connection);

    logind.send(prepareForSleep(true));
    impostor.send(prepareForSleep(false));
    // Flushes both senders' signals to the watcher first, so the zero count below reflects
    // delivered signals, not pending ones.
    test::deliverPending(logind, connection);
    test::deliverPending(impostor, connection);
    EXPECT_EQ(wakes, 0) << "going to sleep, or someone other than logind";

    logind.send(prepareForSleep(false));
    // Delivery is asynchronous, so the event loop spins until the wake arrives.
    EXPECT_TRUE(test::spinUntil([&wakes] { return wakes == 1; }));
}

TEST(LogindSleepWatcher, WithoutABusNeverCalls) {
    test::ensureWidgetApplication();
    LogindSleepWatcher watcher(QDBusConnection(QStringLiteral("nowhere")));
    // FAIL inside the callback fails the test if the watcher ever wakes.
    watcher.setOnWake([] { FAIL(); });
    // Nothing within 20 ms.
    test::spinFor(20);
}

} // namespace
} // namespace orlavo
