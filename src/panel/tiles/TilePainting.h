#pragma once

#include <string>

#include <QColor>
#include <QSizeF>
#include <QString>

#include "core/PanelTheme.h"
#include "panel/controls/CachedDrawing.h"
#include "panel/controls/ColorRole.h"

class QPainter;

namespace orlavo {

namespace tiles {

QColor resolve(ColorRole role, Appearance appearance, double opacity = 1);

// A tooltip that wraps: marked as rich text (Qt wraps only that) with the text escaped and its
// line feeds kept as line breaks.
QString wrappedToolTip(const std::string& text);

// The rounded strip behind the limit alert and the move notice: a faint fill of the tint and a
// fainter border inside its edge, drawn once per look.
struct StripLook {
    double radius = 0;
    double fillOpacity = 0;
    double borderOpacity = 0;
    double borderWidth = 0;
};
void paintTintedStrip(CachedDrawing& cache, QPainter& painter, QSizeF size, const QColor& tint,
                      const StripLook& look);

} // namespace tiles

} // namespace orlavo
