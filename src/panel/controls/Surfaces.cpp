/*
 * Builds rounded rectangles with continuous corners and paints the island and tile surfaces with
 * them. cornerFor lets each corner start past its radius and moves its control points between a
 * quarter circle's and the continuous curve's as room allows. The island paints background,
 * content and border into an offscreen image at the device pixel ratio, then masks that image with
 * its shape so the content is cut with an antialiased edge. The tile paints straight onto the
 * painter with no cut. strokeInside insets the shape by half the stroke so the line stays inside.
 */
#include "panel/controls/Surfaces.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>

#include "panel/controls/Theme.h"

namespace orlavo {

namespace {

// A cubic quarter circle puts its control points this far short of the corner, as a share of
// the radius.
constexpr double kCircleControl = 1 - 0.5523;
// The continuous corner starts this many radii from the corner, with its control points this close,
// passing through the circle's midpoint.
constexpr double kContinuousExtent = 1.28;
// Both control values are distances from the corner as a share of the radius; the circle's is
// 0.4477.
constexpr double kContinuousControl = 0.3544;

struct Corner {
    double extent = 0;
    double control = 0;
};

// Radius 10 with room 20: extent 12.8, ease 1, control 3.544. Room 11: extent 11, ease 1 / 2.8 ≈
// 0.357, control ≈ 4.14. Room 8: a quarter circle of 8, control 3.58.
Corner cornerFor(double radius, double limit) {
    // NaN, infinite and negative radii give a square corner.
    radius = std::isfinite(radius) ? std::max(0.0, radius) : 0.0;
    const double extent = std::min(radius * kContinuousExtent, limit);
    if (extent <= 0) {
        return {};
    }
    if (extent <= radius) {
        // No room to ease in: a plain quarter circle of what fits.
        return {extent, extent * kCircleControl};
    }
    // Runs from 0 when the extent equals the radius to 1 at the full 1.28 radii; radius is above
    // zero here, since the extent is.
    const double ease = (extent - radius) / (radius * (kContinuousExtent - 1));
    const double control = radius * (kCircleControl + (kContinuousControl - kCircleControl) * ease);
    return {extent, control};
}

QPainterPath insetShape(const QRectF& rect, const CornerRadii& radii, double inset) {
    // Each radius shrinks by the inset, down to a square corner, so the inner shape follows the
    // outer.
    const auto less = [inset](double radius) { return std::max(0.0, radius - inset); };
    return continuousRoundedRect(
        rect.adjusted(inset, inset, -inset, -inset),
        {less(radii.topLeft), less(radii.topRight), less(radii.bottomRight), less(radii.bottomLeft)});
}

void strokeInside(QPainter& painter, const QRectF& rect, const CornerRadii& radii, double width,
                  const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    // Half the width in, so the stroke's outer edge meets the shape's edge.
    painter.drawPath(insetShape(rect, radii, width / 2));
    painter.restore();
}

void fill(QPainter& painter, const QPainterPath& shape, const QBrush& brush) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(shape);
    painter.restore();
}

CornerRadii islandRadii(const IslandSurface& surface) {
    // The top corners share one radius and the bottom ones another, in CornerRadii's order: top
    // left, top right, bottom right, bottom left.
    return {surface.topRadius, surface.topRadius, surface.bottomRadius, surface.bottomRadius};
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, const CornerRadii& radii) {
    const QRectF r = rect.normalized();
    // Each extent is at most half the shorter side, so the two corners on one edge never overlap.
    const double limit = std::min(r.width(), r.height()) / 2;
    const Corner tl = cornerFor(radii.topLeft, limit);
    const Corner tr = cornerFor(radii.topRight, limit);
    const Corner br = cornerFor(radii.bottomRight, limit);
    const Corner bl = cornerFor(radii.bottomLeft, limit);

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // The path runs clockwise from the end of the top-left corner, each edge followed by its next
    // corner.
    path.moveTo(r.left() + tl.extent, r.top());
    path.lineTo(r.right() - tr.extent, r.top());
    path.cubicTo(r.right() - tr.control, r.top(), r.right(), r.top() + tr.control, r.right(),
                 r.top() + tr.extent);
    path.lineTo(r.right(), r.bottom() - br.extent);
    path.cubicTo(r.right(), r.bottom() - br.control, r.right() - br.control, r.bottom(),
                 r.right() - br.extent, r.bottom());
    path.lineTo(r.left() + bl.extent, r.bottom());
    path.cubicTo(r.left() + bl.control, r.bottom(), r.left(), r.bottom() - bl.control, r.left(),
                 r.bottom() - bl.extent);
    path.lineTo(r.left(), r.top() + tl.extent);
    path.cubicTo(r.left(), r.top() + tl.control, r.left() + tl.control, r.top(), r.left() + tl.extent,
                 r.top());
    path.closeSubpath();
    return path;
}

QPainterPath IslandSurface::shape(const QRectF& rect) const {
    return continuousRoundedRect(rect, islandRadii(*this));
}

void IslandSurface::paintBackground(QPainter& painter, const QRectF& rect, Appearance appearance) const {
    const QPainterPath outline = shape(rect);
    switch (theme) {
    case PanelTheme::midnight:
        fill(painter, outline, QColor(Qt::black));
        break;
    case PanelTheme::graphite:
        fill(painter, outline, Theme::srgb(0.11, 0.11, 0.12));
        break;
    case PanelTheme::ocean:
        fill(painter, outline, Theme::srgb(0.03, 0.06, 0.12));
        break;
    case PanelTheme::daylight: {
        // Nothing blurs what lies under a window here, so the material is nearly opaque: windows
        // behind would otherwise show through the panel's texts.
        QColor material = Theme::material().resolve(appearance);
        material.setAlphaF(
            std::max(material.alphaF(), static_cast<float>(IslandSurface::kDaylightFillOpacity)));
        fill(painter, outline, material);
        const QColor haze = Theme::haze().resolve(appearance);
        // A haze wash over the material, from 0.55 at the top to 0.08 at the bottom.
        QLinearGradient wash(rect.topLeft(), rect.bottomLeft());
        wash.setColorAt(0, Theme::withOpacity(haze, 0.55));
        wash.setColorAt(1, Theme::withOpacity(haze, 0.08));
        fill(painter, outline, wash);
        break;
    }
    }
}

void IslandSurface::paintBorder(QPainter& painter, const QRectF& rect, Appearance appearance) const {
    const QColor color = theme == PanelTheme::daylight
                             ? Theme::withOpacity(Theme::primary().resolve(appearance), 0.1)
                             : Theme::srgb(1, 1, 1, 0.1);
    strokeInside(painter, rect, islandRadii(*this), 1.0, color);
}

void IslandSurface::paint(QPainter& painter, const QRectF& rect, Appearance appearance,
                          const std::function<void(QPainter&)>& content) const {
    // A clip path would cut with hard edges, so the layers are drawn apart and then masked.
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = rect.normalized();
    QImage layer((bounds.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A zero-size or unallocatable image paints nothing.
    if (layer.isNull()) {
        return;
    }
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        // The image's origin is the bounds' top left.
        inner.translate(-bounds.topLeft());
        paintBackground(inner, bounds, appearance);
        if (content) {
            // Saved and restored so the content's painter changes do not reach the border.
            inner.save();
            content(inner);
            inner.restore();
        }
        // The border comes after the content so nothing covers it.
        paintBorder(inner, bounds, appearance);
    }
    // The same size and pixel ratio as the layer, so drawing it at the origin lines up pixel for
    // pixel.
    QImage mask(layer.size(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(scale);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.translate(-bounds.topLeft());
        fill(maskPainter, shape(bounds), QColor(Qt::black));
    }
    {
        QPainter masking(&layer);
        // DestinationIn keeps the layer only where the mask has alpha, partially at its
        // antialiased edge.
        masking.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        masking.drawImage(QPointF(0, 0), mask);
    }
    painter.drawImage(bounds.topLeft(), layer);
}

QPainterPath TileCard::shape(const QRectF& rect) const {
    return continuousRoundedRect(rect, {radius, radius, radius, radius});
}

void TileCard::paintBackground(QPainter& painter, const QRectF& rect, Appearance appearance) const {
    fill(painter, shape(rect), Theme::tileFill(theme, appearance));
}

void TileCard::paintBorder(QPainter& painter, const QRectF& rect, Appearance appearance) const {
    const QColor color = theme == PanelTheme::daylight
                             ? Theme::withOpacity(Theme::primary().resolve(appearance), 0.07)
                             : Theme::srgb(1, 1, 1, 0.07);
    // A half-point border at 0.07, fainter than the island's 0.1.
    strokeInside(painter, rect, {radius, radius, radius, radius}, 0.5, color);
}

void TileCard::paint(QPainter& painter, const QRectF& rect, Appearance appearance,
                     const std::function<void(QPainter&)>& content) const {
    // No cut here: content can draw past the tile's shape.
    paintBackground(painter, rect, appearance);
    if (content) {
        painter.save();
        content(painter);
        painter.restore();
    }
    paintBorder(painter, rect, appearance);
}

} // namespace orlavo
