#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <QBrush>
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
// The same, filled with a brush such as a gradient laid over the rectangle.
void drawFilled(QPainter& painter, const QRectF& rect, std::string_view name, double pointSize,
                QFont::Weight weight, const QBrush& fill, Qt::Alignment alignment = Qt::AlignCenter);

// How many layers a symbol has for a variable-colour effect (the waveform's bars), left to right;
// 0 for a symbol drawn in one piece.
int layers(std::string_view name);
// Draws a layered symbol with each layer at its own opacity, 0...1.
void drawLayers(QPainter& painter, const QRectF& rect, std::string_view name, double pointSize,
                QFont::Weight weight, const QColor& color, const std::function<double(int)>& opacity,
                Qt::Alignment alignment = Qt::AlignCenter);

} // namespace orlavo::Symbols
