/*
 * Repaints one rectangle of a host widget on a QTimer, with a clock limiting how close together
 * frames come. sync decides whether the timer runs: the motion must be wanted, have an area and a
 * shown host, and a one-shot must not have finished its run. The event filter calls sync again
 * whenever the host is shown or hidden. frame turns the clock time since the start into a phase of
 * 0...1 and repaints, skipping frames whose look number matches the last one drawn.
 */
#include "panel/controls/Pulse.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace orlavo {

namespace {

// The clock starts on its first call and is shared by every Pulse built without its own clock, so
// its times count from that call.
std::chrono::nanoseconds monotonicNow() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return std::chrono::nanoseconds(clock.nsecsElapsed());
}

constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);

} // namespace

Pulse::Pulse(QWidget* host, std::chrono::milliseconds period, Repeat repeat, Clock clock)
    : QObject(host), host_(host), timer_(new QTimer(this)), repeat_(repeat),
      clock_(clock ? std::move(clock) : Clock(monotonicNow)) {
    setPeriod(period);
    timer_->setTimerType(Qt::PreciseTimer);
    setFramesPerSecond(kFramesPerSecond);
    connect(timer_, &QTimer::timeout, this, &Pulse::frame);
    host->installEventFilter(this);
}

void Pulse::setArea(std::optional<QRectF> area) {
    if (area == area_) {
        return;
    }
    // The old rectangle is repainted while area_ still names it; once it is replaced or cleared,
    // sync's repaint would reach only the new one.
    if (area_ && running()) {
        repaint();
    }
    area_ = area;
    sync();
}

void Pulse::setPeriod(std::chrono::milliseconds period) {
    // The floor is one frame at the highest rate, 1e9 / 15 = 66666666 ns, which also keeps the
    // modulo in frame from dividing by zero.
    period_ = std::max(std::chrono::nanoseconds(period), kSecond / kFramesPerSecond);
}

void Pulse::setFramesPerSecond(int frames) {
    // Clamped to 1...15; at 15 the timer then ticks every (1000 + 14) / 15 + 1 = 68 ms, at 10
    // every 101 ms.
    frames_ = std::clamp(frames, 1, kFramesPerSecond);
    // Rounded up and a little more: a timer a hair early would miss its frame and wait for the next.
    timer_->setInterval((1000 + frames_ - 1) / frames_ + 1);
}

void Pulse::setLook(std::function<long long(double phase)> look) {
    look_ = std::move(look);
}

void Pulse::setWanted(bool wanted) {
    // A one-shot wanted again restarts even if already wanted: stopping the timer lets sync start
    // it, and zeroing a finished run's phase of 1 keeps sync from refusing it.
    const bool again = wanted && repeat_ == Repeat::once;
    if (wanted == wanted_ && !again) {
        return;
    }
    wanted_ = wanted;
    if (again) {
        timer_->stop();
        phase_ = 0;
    }
    sync();
}

bool Pulse::running() const {
    return timer_->isActive();
}

void Pulse::frame() {
    if (!running()) {
        return;
    }
    const std::chrono::nanoseconds now = clock_();
    // No frame comes sooner after the last than its share of a second.
    if (lastFrame_ && now - *lastFrame_ < kSecond / frames_) {
        return;
    }
    // Set before the look check, so a skipped look-alike frame still counts toward the spacing.
    lastFrame_ = now;
    const std::chrono::nanoseconds elapsed = now - start_;
    double phase = 1;
    // A loop wraps the elapsed time by the period: 2500 ms into a 1000 ms cycle gives phase 0.5.
    if (repeat_ == Repeat::once && elapsed >= period_) {
        timer_->stop();
    } else {
        phase = static_cast<double>((elapsed % period_).count()) / static_cast<double>(period_.count());
    }
    // A one-shot that just stopped is no longer running, so its last frame at phase 1 is always
    // drawn.
    if (look_ && running() && look_(phase) == look_(phase_)) {
        return;
    }
    phase_ = phase;
    repaint();
}

bool Pulse::eventFilter(QObject* watched, QEvent* event) {
    // Returns false, so the host still gets its own show and hide events.
    if (watched == host_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        sync();
    }
    return false;
}

void Pulse::sync() {
    const bool wanted = wanted_ && area_ && host_->isVisible() && !(repeat_ == Repeat::once && phase_ >= 1);
    if (wanted && !running()) {
        // lastFrame_ starts at the start, so the first frame waits a full share of a second; the
        // repaint draws phase 0 at once.
        start_ = clock_();
        lastFrame_ = start_;
        phase_ = 0;
        timer_->start();
        repaint();
    } else if (!wanted && running()) {
        timer_->stop();
        // Stopped, a one-shot rests at its end and a loop at its start.
        phase_ = repeat_ == Repeat::once ? 1 : 0;
        repaint();
    }
}

void Pulse::repaint() {
    if (area_) {
        host_->update(area_->toAlignedRect());
    }
}

} // namespace orlavo
