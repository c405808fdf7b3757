#pragma once

#include <cstddef>
#include <functional>

#include <QPixmap>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace orlavo {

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

} // namespace orlavo
