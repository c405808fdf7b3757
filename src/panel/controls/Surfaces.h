#pragma once

#include <functional>

#include <QPainterPath>
#include <QRectF>

#include "core/PanelTheme.h"

class QPainter;

namespace orlavo {

struct CornerRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
};

// A rectangle with continuous corners: each corner's curve starts a little before a circle's
// would and eases into the edge. Radii too large for the rectangle shrink to fit.
QPainterPath continuousRoundedRect(const QRectF& rect, const CornerRadii& radii);

// The body of the island or pill: a themed fill behind the content, a 1-point border inside the
// edge over it, all clipped to a shape with its own top and bottom radii.
struct IslandSurface {
    // The daylight material's opacity at least, standing in for a blur behind it.
    static constexpr double kDaylightFillOpacity = 0.92;

    PanelTheme theme = PanelTheme::midnight;
    double bottomRadius = 0;
    double topRadius = 0;

    QPainterPath shape(const QRectF& rect) const;
    void paintBackground(QPainter& painter, const QRectF& rect, Appearance appearance) const;
    void paintBorder(QPainter& painter, const QRectF& rect, Appearance appearance) const;
    // Background, content and border, the whole clipped to the shape with smooth edges.
    void paint(QPainter& painter, const QRectF& rect, Appearance appearance,
               const std::function<void(QPainter&)>& content = {}) const;
};

// A tile's card: the theme's tile fill behind the content and a 0.5-point border inside the edge
// over it. Nothing is clipped and nothing padded: the caller pads its content first.
struct TileCard {
    PanelTheme theme = PanelTheme::midnight;
    double radius = 0;

    QPainterPath shape(const QRectF& rect) const;
    void paintBackground(QPainter& painter, const QRectF& rect, Appearance appearance) const;
    void paintBorder(QPainter& painter, const QRectF& rect, Appearance appearance) const;
    void paint(QPainter& painter, const QRectF& rect, Appearance appearance,
               const std::function<void(QPainter&)>& content = {}) const;
};

inline TileCard tileCard(PanelTheme theme, double radius) {
    return {theme, radius};
}

} // namespace orlavo
