#pragma once

#include <chrono>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>

#include "support/Waiting.h"

namespace orlavo::test {

// Runs the event loop until `done` holds or `limit` passes; whether `done` held.
template <typename Done> bool runEventsUntil(Done&& done, std::chrono::milliseconds limit = kPatience) {
    return pollUntil(
        done,
        [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        },
        limit);
}

// Handles what is queued now, however slowly this thread runs: posted events, window system events and
// timers that are due. Later passes take in what the earlier ones queued.
inline void processPendingEvents() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Handles what is queued, then runs the event loop through a window of `milliseconds`: for checks that
// something does not happen within a window the test states.
inline void runEventsFor(int milliseconds) {
    processPendingEvents();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Counts the events of one type that reach the objects it is installed on as an event filter.
class EventCounter : public QObject {
  public:
    explicit EventCounter(QEvent::Type type) : type_(type) {}
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) {
            ++count;
        }
        return false;
    }

  private:
    QEvent::Type type_;
};

} // namespace orlavo::test
