/*
 * Paints a progress ring as a cached pixmap: a faint full track, a blurred blue glow under the
 * arc, and the arc itself stroked with a gradient. paintProgressRing renders once per side, line
 * width, ratio, shown progress and appearance, keeps the result in a static map, and centres it in
 * the rectangle with the glow's margin around it. ProgressRing is a widget that repaints through
 * it when its progress changes.
 */
#include "panel/controls/ProgressRing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <QPainter>

#include "panel/controls/ControlMetrics.h"
#include "panel/controls/ControlPainting.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

using namespace controls;

namespace {

constexpr double kRingGlowBlur = 4;

} // namespace

void paintProgressRing(QPainter& painter, const QRectF& rect, double progress, double lineWidth,
                       Appearance appearance) {
    const double side = std::min(rect.width(), rect.height());
    // The negated comparisons also turn away NaN sizes and widths.
    if (!(side > 0) || !(lineWidth > 0)) {
        return;
    }
    // The raw progress is mapped through ControlMetrics::ringProgress, and only the mapped value
    // reaches the key and the arc.
    const double shown = ControlMetrics::ringProgress(progress);
    const qreal ratio = ratioOf(painter);
    const double reach = blurReach(kRingGlowBlur);
    using Key = std::tuple<int, int, int, int, int>;
    static std::map<Key, QPixmap> cache;
    bool made = false;
    QPixmap& pixmap = cached(cache,
                             Key{hundredths(side), hundredths(lineWidth), hundredths(ratio),
                                 static_cast<int>(std::lround(shown * 10000)), static_cast<int>(appearance)},
                             made);
    if (made) {
        // The circle sits `reach` in from the image edge to leave room for the glow, and half a
        // line in from the square so the stroke stays inside it.
        const QRectF circle = QRectF(reach, reach, side, side)
                                  .adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
        const ControlMetrics::RingArc arc = ControlMetrics::ringArc(shown);
        QPainterPath path;
        path.arcMoveTo(circle, arc.startDegrees);
        path.arcTo(circle, arc.startDegrees, arc.spanDegrees);
        // The image is the side plus `reach` on each side, room for the glow to spread.
        const QSizeF area(side + 2 * reach, side + 2 * reach);

        QImage image =
            blurred(area, ratio, kRingGlowBlur, Theme::withOpacity(Theme::blue().resolve(appearance), 0.35),
                    [&](QPainter& into) {
                        // Only the arc's shape is drawn here, in black; blurred() is given the
                        // glow colour separately.
                        into.strokePath(path, QPen(Qt::black, lineWidth, Qt::SolidLine, Qt::RoundCap));
                    });
        QImage ring(image.size(), QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        {
            QPainter into(&ring);
            into.setRenderHint(QPainter::Antialiasing);
            into.scale(ratio, ratio);
            into.setPen(QPen(Theme::withOpacity(Theme::blueSoft().resolve(appearance), 0.28), lineWidth,
                             Qt::SolidLine, Qt::FlatCap));
            into.setBrush(Qt::NoBrush);
            // The track is the full circle with flat caps, drawn first so the glow and the arc lie
            // over it.
            into.drawEllipse(circle);
            // The glow under the arc, over the track.
            into.drawImage(QPointF(0, 0), image);
            // The arc's gradient comes from Theme::ring, placed on the circle's centre.
            into.strokePath(path, QPen(QBrush(Theme::ring(appearance, circle.center())), lineWidth,
                                       Qt::SolidLine, Qt::RoundCap));
        }
        // With the ratio set, the pixmap draws at its size in points.
        ring.setDevicePixelRatio(ratio);
        pixmap = QPixmap::fromImage(ring);
    }
    // The offset of `reach` up and left centres the ring's square, not the larger glow image, in
    // the rectangle.
    const QPointF topLeft(rect.center().x() - side / 2 - reach, rect.center().y() - side / 2 - reach);
    painter.drawPixmap(topLeft, pixmap);
}

ProgressRing::ProgressRing(double lineWidth, QWidget* parent) : QWidget(parent), lineWidth_(lineWidth) {}

void ProgressRing::setProgress(double progress) {
    // Equal progress skips the repaint; NaN never compares equal, so setting NaN always repaints.
    if (progress != progress_) {
        progress_ = progress;
        update();
    }
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintProgressRing(painter, rect(), progress_, lineWidth_, ViewContext::of(this).appearance);
}

} // namespace orlavo
