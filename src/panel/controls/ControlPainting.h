#pragma once

#include <cstddef>
#include <functional>
#include <map>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

class QAbstractButton;
class QPainter;
class QVariantAnimation;

// Private to the controls: the painting the buttons, the ring and the mark share.
namespace orlavo::controls {

// The capsule buttons' label, symbol and text alike.
inline constexpr double kLabelSize = 13;
inline constexpr double kPaddingY = 7;

// The whole pixels that hold a logical size at a device-pixel ratio.
QSize pixelsOf(QSizeF logicalSize, qreal ratio);
// What `draw` paints (in logical coordinates, antialiased) on a transparent image of `pixels` at
// the ratio. The image's own ratio stays 1, for the caller to set where it places the image.
QImage paintedImage(QSize pixels, qreal ratio, const std::function<void(QPainter&)>& draw);

// How far past a shape its blurred copy reaches.
double blurReach(double blurRadius);
// What `draw` paints (in logical coordinates, any opaque colour), blurred and in `color`, on an
// image of `logicalSize` at the device-pixel ratio.
QImage blurred(QSizeF logicalSize, qreal ratio, double blurRadius, const QColor& color,
               const std::function<void(QPainter&)>& draw);

// The device-pixel ratio the painter draws at.
qreal ratioOf(const QPainter& painter);
// A size or ratio as a cache key.
int hundredths(double value);

// Cached drawings stay few: a cache that grows past this starts over.
inline constexpr std::size_t kCacheLimit = 48;

// The pixmap kept for `key`; `made` says it is new and still to be drawn.
template <typename Key> QPixmap& cached(std::map<Key, QPixmap>& cache, const Key& key, bool& made) {
    if (cache.size() >= kCacheLimit && cache.find(key) == cache.end()) {
        cache.clear();
    }
    auto [place, inserted] = cache.try_emplace(key);
    made = inserted;
    return place->second;
}

QPainterPath capsule(const QRectF& rect);
// A border of `width` inside the capsule's edge.
void strokeInside(QPainter& painter, const QRectF& rect, double width, const QColor& color);

// The press feedback of a capsule button: animates between released (0) and pressed (1) only
// while the pressed state changes.
QVariantAnimation* pressFeedback(QAbstractButton* button);
void scaleAboutCentre(QPainter& painter, const QRectF& rect, double scale);

} // namespace orlavo::controls
