#include "panel/controls/CachedDrawing.h"

#include <cmath>

#include <QHashFunctions>
#include <QImage>
#include <QPainter>

#include "panel/controls/ControlPainting.h"

namespace orlavo {

using controls::hundredths;
using controls::ratioOf;

void CachedDrawing::paint(QPainter& painter, QPointF topLeft, QSizeF size, size_t key,
                          const std::function<void(QPainter&)>& draw) {
    const qreal ratio = ratioOf(painter);
    const size_t full =
        qHashMulti(key, hundredths(ratio), hundredths(size.width()), hundredths(size.height()));
    if (pixmap_.isNull() || full != key_) {
        const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                           static_cast<int>(std::ceil(size.height() * ratio)));
        if (pixels.isEmpty()) {
            return;
        }
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter into(&image);
            into.setRenderHint(QPainter::Antialiasing);
            into.scale(ratio, ratio);
            draw(into);
        }
        image.setDevicePixelRatio(ratio);
        pixmap_ = QPixmap::fromImage(std::move(image));
        key_ = full;
    }
    painter.drawPixmap(topLeft, pixmap_);
}

} // namespace orlavo
