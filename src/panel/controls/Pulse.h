#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QRectF>

class QEvent;
class QTimer;
class QWidget;

namespace orlavo {

// A repeating (or one-shot) motion of a widget, drawn in frames: at most 15 a second, each
// repainting only the rectangle of the widget that shows it, and only while the widget is shown.
// Every breathing dot, symbol effect and figure transition of the panel runs on one, so an idle
// panel with something moving stays cheap.
class Pulse : public QObject {
  public:
    // The most frames a second any pulse draws.
    static constexpr int kFramesPerSecond = 15;
    // Enough for a breath or a light running along a symbol over a second or more, and a third
    // fewer wake-ups, which is most of what a frame costs.
    static constexpr int kBreathFramesPerSecond = 10;
    // A monotonic clock; tests put their own.
    using Clock = std::function<std::chrono::nanoseconds()>;
    enum class Repeat { loop, once };

    Pulse(QWidget* host, std::chrono::milliseconds period, Repeat repeat = Repeat::loop, Clock clock = {});
    // The rectangle of the host that shows the motion; none stops it.
    void setArea(std::optional<QRectF> area);
    // How long one cycle takes (a run, for a one-shot motion).
    void setPeriod(std::chrono::milliseconds period);
    // At most this many frames a second (never more than kFramesPerSecond): the timer's rate, and
    // a frame waits for its full share of a second by the clock.
    void setFramesPerSecond(int frames);
    int framesPerSecond() const { return frames_; }
    // What a frame at a phase would show, as a number: a frame that would look the same as the last
    // one drawn is skipped. Without it every frame is drawn.
    void setLook(std::function<long long(double phase)> look);
    // Whether the motion is wanted; it runs only while the host is shown and has an area. A
    // one-shot motion starts over each time it is wanted again.
    void setWanted(bool wanted);
    bool running() const;
    // Where the cycle stood at the last frame, 0...1 (1 once a one-shot run is over); 0 before.
    double phase() const { return phase_; }
    // Takes the next frame if one is due by the clock and repaints the area. The timer calls it.
    void frame();
    const QTimer* timer() const { return timer_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sync();
    void repaint();

    QWidget* host_;
    QTimer* timer_;
    std::chrono::nanoseconds period_{0};
    int frames_ = kFramesPerSecond;
    Repeat repeat_;
    Clock clock_;
    std::optional<QRectF> area_;
    bool wanted_ = false;
    std::chrono::nanoseconds start_{0};
    std::optional<std::chrono::nanoseconds> lastFrame_;
    double phase_ = 0;
    std::function<long long(double)> look_;
};

} // namespace orlavo
