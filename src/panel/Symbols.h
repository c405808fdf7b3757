#pragma once

#include <string_view>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace orlavo::Symbols {

// The glyph standing in for a symbol name, as text in the bundled icon font; empty for a name the
// table doesn't know.
QString glyph(std::string_view name);
// Every name of the table, for the test that each one shapes to a glyph the font has.
const std::vector<std::string_view>& names();
// The bundled icon font at a size in points (logical pixels) and a weight. The font has one
// weight; heavier weights are drawn a little bolder by Qt.
QFont font(double pointSize, QFont::Weight weight = QFont::Normal);
// The box the symbol takes when drawn: its advance by its line height.
QSizeF size(std::string_view name, double pointSize, QFont::Weight weight = QFont::Normal);
// Draws the symbol like a text glyph, centred in the rectangle unless aligned otherwise.
void draw(QPainter& painter, const QRectF& rect, std::string_view name, double pointSize,
          QFont::Weight weight, const QColor& color, Qt::Alignment alignment = Qt::AlignCenter);

} // namespace orlavo::Symbols
