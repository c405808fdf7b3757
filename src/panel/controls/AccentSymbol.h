#pragma once

#include <string_view>

#include <QFont>
#include <QRectF>

#include "core/PanelTheme.h"

class QPainter;

namespace orlavo {

// A symbol filled with the accent gradient from the top of its glyph to the bottom, centred in the
// rectangle (the privacy shield).
void paintAccentSymbol(QPainter& painter, const QRectF& rect, std::string_view symbol, double pointSize,
                       QFont::Weight weight, Appearance appearance);

} // namespace orlavo
