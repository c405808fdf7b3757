/*
 * Shapes plain text once for a font and rounds painted sizes up to whole pixels.
 */
#include "panel/workspace/ShapedText.h"

#include <cmath>

#include <QTransform>

namespace orlavo::workspace {

QStaticText shapedText(const QString& text, const QFont& font) {
    QStaticText shaped(text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    // Preparing with the identity transform lays out the glyphs now rather than at the first
    // paint.
    shaped.prepare(QTransform(), font);
    return shaped;
}

QSize ceilSize(QSizeF size) {
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

} // namespace orlavo::workspace
