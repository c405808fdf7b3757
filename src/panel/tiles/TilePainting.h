#pragma once

#include <string>

#include <QColor>
#include <QSizeF>
#include <QString>

#include "core/PanelTheme.h"
#include "panel/controls/CachedDrawing.h"
#include "panel/controls/ColorRole.h"

class QBrush;
class QPainter;
class QRectF;
class QWidget;

namespace orlavo {

namespace tiles {

QColor resolve(ColorRole role, Appearance appearance, double opacity = 1);

QString qt(const std::string& text);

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

// A capsule bar: the track over the whole rectangle, the fill from its leading edge.
void paintBar(QPainter& painter, const QRectF& track, const QBrush& trackBrush, double fillWidth,
              const QColor& fill);

// The tile card behind a strip or tile, drawn once per theme and appearance.
void paintCard(CachedDrawing& card, QPainter& painter, QSizeF size, PanelTheme theme, Appearance appearance,
               double radius);

// A replaced child may be the sender of the click that led here: it goes once control returns.
void retire(QWidget* widget);

} // namespace tiles

} // namespace orlavo
