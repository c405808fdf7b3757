/*
 * Paints a capsule body filled with the system orange at 14% opacity; its path is rebuilt on every
 * resize with a radius of half the height, so the ends stay fully round.
 */
#include "panel/workspace/Capsule.h"

#include <QPainter>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Theme.h"

namespace orlavo::workspace {

void Capsule::resizeEvent(QResizeEvent*) {
    const double radius = height() / 2.0;
    shape_ = continuousRoundedRect(QRectF(rect()), {radius, radius, radius, radius});
}

void Capsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withOpacity(Theme::orange().resolve(appearance_), 0.14));
    painter.drawPath(shape_);
}

} // namespace orlavo::workspace
