/*
 * Checks whether GLib's default main context already runs through Qt's event loop. When it does
 * not, one application-owned timer drains the context every 50 milliseconds in bounded turns.
 */
#include "monitors/GlibMainContext.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <glib.h>

namespace orlavo {

namespace {

constexpr int kPollMilliseconds = 50;
// Bounds one turn so a source that is always ready can't hold the main thread.
constexpr int kDispatchesPerTurn = 64;

} // namespace

bool qtServesGlibMainContext() {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(
        QCoreApplication::instance() != nullptr ? QCoreApplication::instance()->thread() : nullptr);
    return dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib");
}

void serveGlibMainContext() {
    // One timer per application: the destroyed handler clears it, so a later application object
    // can get a new one.
    static QTimer* poll = nullptr;
    if (poll != nullptr || QCoreApplication::instance() == nullptr || qtServesGlibMainContext()) {
        return;
    }
    poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::destroyed, [] { poll = nullptr; });
    QObject::connect(poll, &QTimer::timeout, [] {
        GMainContext* context = g_main_context_default();
        // Each iteration is non-blocking, and the loop stops early at the first one that
        // dispatched nothing.
        for (int i = 0; i < kDispatchesPerTurn && g_main_context_iteration(context, FALSE); ++i) {
        }
    });
    poll->start(kPollMilliseconds);
}

} // namespace orlavo
