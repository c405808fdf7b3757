/*
 * Keeps one pixmap of a drawing and redraws it only when the caller's key, the device-pixel ratio
 * or the size changes, folding all three into one hash.
 */
#include "panel/controls/CachedDrawing.h"

#include <QHashFunctions>
#include <QImage>
#include <QPainter>

#include "panel/controls/ControlPainting.h"

namespace orlavo {

using controls::hundredths;
using controls::paintedImage;
using controls::pixelsOf;
using controls::ratioOf;

void CachedDrawing::paint(QPainter& painter, QPointF topLeft, QSizeF size, size_t key,
                          const std::function<void(QPainter&)>& draw) {
    const qreal ratio = ratioOf(painter);
    const size_t full =
        qHashMulti(key, hundredths(ratio), hundredths(size.width()), hundredths(size.height()));
    // A null pixmap covers both the first paint and a paint after clear().
    if (pixmap_.isNull() || full != key_) {
        const QSize pixels = pixelsOf(size, ratio);
        if (pixels.isEmpty()) {
            // An empty pixel area draws nothing and leaves the old pixmap and key as they were.
            return;
        }
        QImage image = paintedImage(pixels, ratio, draw);
        image.setDevicePixelRatio(ratio);
        pixmap_ = QPixmap::fromImage(std::move(image));
        key_ = full;
    }
    painter.drawPixmap(topLeft, pixmap_);
}

} // namespace orlavo
