#pragma once

#include <algorithm>
#include <chrono>

#include <QElapsedTimer>
#include <QTimer>

namespace orlavo::test {

// A timer on the calling thread that keeps the longest time between two of its ticks: a thread
// that stops to wait for an answer shows as one long gap, however busy the machine is otherwise.
class Heartbeat {
  public:
    static constexpr std::chrono::milliseconds kInterval{10};
    // A gap this long means the thread stopped to wait: scheduling on a loaded machine delays a
    // tick by far less.
    static constexpr std::chrono::milliseconds kLongestFairGap{1000};

    Heartbeat() {
        timer_.setInterval(kInterval);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, std::chrono::milliseconds(clock_.restart()));
            ++ticks_;
        });
        clock_.start();
        timer_.start();
    }

    int ticks() const { return ticks_; }
    std::chrono::milliseconds longestGap() const { return longest_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    std::chrono::milliseconds longest_{0};
    int ticks_ = 0;
};

} // namespace orlavo::test
