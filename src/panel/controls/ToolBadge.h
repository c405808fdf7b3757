#pragma once

#include <QPointF>

#include "panel/controls/ToolBadgeContent.h"

class QPainter;

namespace orlavo {

// Paints the 16-point badge with its top-left corner at `topLeft`. A painted glyph rather than a
// widget, so it stays out of the accessibility tree: the text beside it names the tool.
void paintToolBadge(QPainter& painter, const QPointF& topLeft, const ToolBadgeContent& badge);

} // namespace orlavo
