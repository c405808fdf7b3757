/*
 * Paints the tool badge: the tool's colour in a rounded square, with its symbol in bold white
 * centred on it.
 */
#include "panel/controls/ToolBadge.h"

#include <QPainter>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"

namespace orlavo {

void paintToolBadge(QPainter& painter, const QPointF& topLeft, const ToolBadgeContent& badge) {
    const QRectF frame(topLeft, QSizeF(ToolBadgeContent::kSize, ToolBadgeContent::kSize));
    const double radius = ToolBadgeContent::kRadius;
    // save and restore keep antialiasing to the square, so the glyph is drawn with the caller's
    // own render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(frame, {radius, radius, radius, radius}), badge.square);
    painter.restore();
    Symbols::draw(painter, frame, badge.symbol, badge.glyphSize, QFont::Bold, Qt::white);
}

} // namespace orlavo
