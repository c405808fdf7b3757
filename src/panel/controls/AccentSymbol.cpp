/*
 * Fills one symbol with the accent gradient, with the gradient's extent set by the glyph's inked
 * shape rather than its text box, so the colour runs from the top of the drawn mark to its bottom.
 */
#include "panel/controls/AccentSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include "panel/controls/Symbols.h"
#include "panel/controls/Theme.h"

namespace orlavo {

void paintAccentSymbol(QPainter& painter, const QRectF& rect, std::string_view symbol, double pointSize,
                       QFont::Weight weight, Appearance appearance) {
    // The gradient runs over the glyph's ink, not its line box.
    const QSizeF box = Symbols::size(symbol, pointSize, weight);
    const QFontMetricsF metrics(Symbols::font(pointSize, weight));
    // The baseline that centres the symbol's box in the rectangle: centre minus half the box
    // height is the box's top, and adding the ascent moves down to the baseline that tight bounds
    // are measured from.
    const QPointF origin(rect.center().x() - box.width() / 2,
                         rect.center().y() - box.height() / 2 + metrics.ascent());
    const QRectF ink = metrics.tightBoundingRect(Symbols::glyph(symbol)).translated(origin);
    Symbols::drawFilled(painter, rect, symbol, pointSize, weight, Theme::accent(appearance, ink));
}

} // namespace orlavo
