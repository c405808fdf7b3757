#pragma once

#include <functional>
#include <string>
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
#include "model/Theme.h"

class QPainter;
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

// The titled card of the usage and agents tiles: a header row (symbol in the tint, the title in
// capitals) over the caller's content, padded 14, on the theme's tile card of radius 16.
class Tile : public QWidget {
    Q_OBJECT

  public:
    Tile(const QString& title, std::string symbol, AdaptiveColor tint, QWidget* parent = nullptr);
    // Where the caller puts the content, below the header.
    QVBoxLayout* contentLayout() const { return content_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
    std::string symbol_;
    AdaptiveColor tint_;
    QVBoxLayout* content_ = nullptr;
    CachedDrawing card_;
};

// The primary action: white semibold label on the accent capsule with a blue shadow.
class ProminentButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Room around the capsule for its shadow: the widget is that much larger than the capsule.
    static QMargins shadowMargins();
    // Where the press feedback stands: 0 released, 1 pressed.
    double pressAmount() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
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
