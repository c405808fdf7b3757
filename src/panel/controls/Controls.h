#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QBrush>
#include <QImage>
#include <QMargins>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include "core/PanelTheme.h"
#include "panel/controls/Theme.h"

class QPainter;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace orlavo {

// The numbers the controls draw with, apart from the widgets so they can be checked without one.
namespace ControlMetrics {

// A capsule button's look at a point of its press feedback: 0 released, 1 pressed, in between
// while it animates.
struct PressLook {
    double scale = 1;
    double shadowOpacity = 0;
    double shadowBlur = 0;
    double shadowOffset = 0;
    double fillOpacity = 0;
};
PressLook prominent(double pressed);
PressLook soft(double pressed);

// The symbol of an icon button of a size, in points.
double iconGlyphSize(double size);
// The brand mark's border at a size: one grid unit, never thinner than half a point.
double leafBorderWidth(double size);
// Progress limited to at most 1, then to at least 0.001, so an empty ring still shows a dot; a
// value that is not a number counts as empty.
double ringProgress(double progress);
// The ring's arc in the painter's degrees (counter-clockwise from three o'clock): from twelve
// o'clock, clockwise.
struct RingArc {
    double startDegrees = 0;
    double spanDegrees = 0;
};
RingArc ringArc(double progress);

} // namespace ControlMetrics

// One drawing kept as a pixmap while its key stays the same: translucent, antialiased fills cost
// far more in Qt's raster engine than placing a pixmap, and the panel repaints the same look often.
// The key holds everything the drawing depends on; the device-pixel ratio is added here.
class CachedDrawing {
  public:
    // Draws `draw` (logical coordinates from the origin, within `size`) at `topLeft`.
    void paint(QPainter& painter, QPointF topLeft, QSizeF size, size_t key,
               const std::function<void(QPainter&)>& draw);
    void clear() { pixmap_ = QPixmap(); }

  private:
    QPixmap pixmap_;
    size_t key_ = 0;
};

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

// The titled card of the usage and agents tiles: a header row (symbol in the tint, the title in
// capitals) over the caller's content, padded 14, on the theme's tile card of radius 16.
class Tile : public QWidget {
    Q_OBJECT

  public:
    Tile(const QString& title, std::string symbol, AdaptiveColor tint, QWidget* parent = nullptr);
    // Where the caller puts the content, below the header.
    QVBoxLayout* contentLayout() const { return content_; }
    // Lets the content reach this far into the left padding, for marks that draw past their
    // place (a pulsing ring); the content then keeps that much room at its own left.
    void setContentBleed(int left);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
    std::string symbol_;
    AdaptiveColor tint_;
    QVBoxLayout* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    CachedDrawing card_;
};

// The primary action: white semibold label on the accent capsule with a blue shadow.
class ProminentButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);
    // The symbol leads the text, as in "Join" with its camera.
    ProminentButton(const QString& text, std::string symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    // Room around the capsule for its shadow: the widget is that much larger than the capsule,
    // as much above as below, so the capsule sits in the middle of wherever the widget is placed.
    static QMargins shadowMargins();
    // Where the press feedback stands: 0 released, 1 pressed.
    double pressAmount() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    QVariantAnimation* press_ = nullptr;
    CachedDrawing capsule_;
};

// A secondary action in a tint: the label in the tint on a faint capsule of it.
class SoftButton : public QAbstractButton {
    Q_OBJECT

  public:
    SoftButton(const QString& text, AdaptiveColor tint, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setTint(AdaptiveColor tint);
    double pressAmount() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AdaptiveColor tint_;
    QVariantAnimation* press_ = nullptr;
    CachedDrawing capsule_;
};

// A round symbol button; its label is its tooltip and its spoken name.
class IconButton : public QAbstractButton {
    Q_OBJECT

  public:
    IconButton(std::string symbol, const QString& label, double size, QWidget* parent = nullptr);
    // Another symbol and label in the same place, such as play becoming pause.
    void setSymbol(std::string symbol, const QString& label);
    const std::string& symbol() const { return symbol_; }
    bool hovering() const { return hovering_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

  private:
    std::string symbol_;
    double size_;
    bool hovering_ = false;
    CachedDrawing face_;
};

// A symbol filled with the accent gradient from the top of its glyph to the bottom, centred in the
// rectangle (the privacy shield).
void paintAccentSymbol(QPainter& painter, const QRectF& rect, std::string_view symbol, double pointSize,
                       QFont::Weight weight, Appearance appearance);

// One part of the brand mark: a shape filled, stroked, or both.
struct LeafMarkLayer {
    QPainterPath path;
    QBrush fill;
    QPen stroke;
};
// The brand mark's parts, bottom to top, in a square of `side` at the origin: what paintLeafMark
// paints and what the installed icon is written from.
std::vector<LeafMarkLayer> leafMarkLayers(double side);

// The brand mark in a square image of `pixels` a side, for icons.
QImage leafMarkImage(int pixels);
// The brand mark, drawn in a square of the rectangle's smaller side, centred.
void paintLeafMark(QPainter& painter, const QRectF& rect);

class LeafMark : public QWidget {
    Q_OBJECT

  public:
    explicit LeafMark(double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double size_;
};

// A ring filled clockwise from the top to `progress` (limited to 0.001...1), inside the largest
// square centred in the rectangle (the stroke stays inside it; the glow may reach past it).
void paintProgressRing(QPainter& painter, const QRectF& rect, double progress, double lineWidth,
                       Appearance appearance);

class ProgressRing : public QWidget {
    Q_OBJECT

  public:
    ProgressRing(double lineWidth, QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return progress_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double lineWidth_;
    double progress_ = 0;
};

} // namespace orlavo
