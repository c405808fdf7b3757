/*
 * Builds the brand mark as four layers on a 64-unit grid (a dark rounded square, a faint inner
 * border, a gradient-stroked leaf and a pale capsule) and paints them into images. paintLeafMark
 * renders the layers once per side and device pixel ratio, keeps the pixmap in a static cache and
 * centres it in the given rectangle. LeafMark is a fixed-size widget that paints it, and
 * leafMarkImage gives an image at ratio 1 for icons.
 */
#include "panel/controls/LeafMark.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include <QPainter>

#include "panel/controls/ControlMetrics.h"
#include "panel/controls/ControlPainting.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Theme.h"

namespace orlavo {

using namespace controls;

namespace {

// Coordinates are on the 64-unit grid and scaled by `unit`. The path is only stroked, so the two
// curves form the blade and the last line draws the midrib back into it.
QPainterPath leafGlyph(double unit) {
    // A leaf from its stem at the lower left to its tip at the upper right, with its midrib.
    QPainterPath path(QPointF(14, 51));
    path.lineTo(21, 44);
    path.cubicTo(18, 30, 30, 21, 49, 20);
    path.cubicTo(50, 37, 38, 48, 21, 44);
    path.lineTo(35, 31);
    QTransform scale;
    scale.scale(unit, unit);
    return scale.map(path);
}

QImage renderLeafMark(double side, qreal ratio) {
    // The image has side × ratio device pixels but is painted in points, so the mark stays sharp
    // on scaled screens.
    QImage image = paintedImage(pixelsOf(QSizeF(side, side), ratio), ratio, [side](QPainter& into) {
        for (const LeafMarkLayer& layer : leafMarkLayers(side)) {
            into.setPen(layer.stroke);
            into.setBrush(layer.fill);
            into.drawPath(layer.path);
        }
    });
    // With the ratio set, drawPixmap places the image at `side` points, not at its pixel size.
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

std::vector<LeafMarkLayer> leafMarkLayers(double side) {
    // A unit is one sixty-fourth of the side: a side of 128 gives 2, so the 18-unit corner is 36
    // points.
    const double unit = side / 64;
    const QRectF frame(0, 0, side, side);
    const double radius = 18 * unit;
    std::vector<LeafMarkLayer> layers;
    layers.push_back({continuousRoundedRect(frame, {radius, radius, radius, radius}),
                      Theme::srgb(0.043, 0.043, 0.059), Qt::NoPen});

    const double border = ControlMetrics::leafBorderWidth(side);
    // The border is stroked half a pen in from the edge so it lies wholly inside the square, with
    // its corner reduced to match and kept at 0 or more.
    const QRectF inset = frame.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const double insetRadius = std::max(0.0, radius - border / 2);
    layers.push_back({continuousRoundedRect(inset, {insetRadius, insetRadius, insetRadius, insetRadius}),
                      Qt::NoBrush, QPen(Theme::srgb(1, 1, 1, 0.14), border)});

    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, Theme::srgb(0.55, 0.78, 1.00));
    gradient.setColorAt(1, Theme::srgb(0.04, 0.52, 1.00));
    layers.push_back({leafGlyph(unit), Qt::NoBrush,
                      QPen(QBrush(gradient), 7 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)});

    // The bud is centred at (32, 10) units, 18 wide and 6 tall, so its rectangle starts 9 units
    // left of and 3 units above that centre.
    const QRectF bud(32 * unit - 9 * unit, 10 * unit - 3 * unit, 18 * unit, 6 * unit);
    layers.push_back({capsule(bud), Theme::srgb(0.84, 0.92, 1.00), Qt::NoPen});
    return layers;
}

QImage leafMarkImage(int pixels) {
    // At a ratio of 1 the side in points equals the pixel count.
    return renderLeafMark(pixels, 1);
}

void paintLeafMark(QPainter& painter, const QRectF& rect) {
    const double side = std::min(rect.width(), rect.height());
    // The negated test also turns away NaN, as well as zero and negative sides.
    if (!(side > 0)) {
        return;
    }
    const qreal ratio = ratioOf(painter);
    using Key = std::pair<int, int>;
    static std::map<Key, QPixmap> cache;
    bool made = false;
    // Side and ratio go into the key through hundredths(); `made` is set only for a new entry, and
    // only then is the mark rendered.
    QPixmap& pixmap = cached(cache, Key{hundredths(side), hundredths(ratio)}, made);
    if (made) {
        pixmap = QPixmap::fromImage(renderLeafMark(side, ratio));
    }
    // The square is centred in the rectangle, so a wider rectangle leaves equal room on the left
    // and on the right.
    const QPointF topLeft(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.drawPixmap(topLeft, pixmap);
}

LeafMark::LeafMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
}

QSize LeafMark::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void LeafMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLeafMark(painter, QRectF(0, 0, size_, size_));
}

} // namespace orlavo
