/*
 * Shapes the text once per setText and derives the size hint from it, so painting only places the
 * cached static text in a colour resolved against the inherited appearance.
 */
#include "panel/workspace/TextLine.h"

#include <utility>

#include <QFontMetricsF>
#include <QPainter>

#include "panel/workspace/ShapedText.h"

namespace orlavo::workspace {

TextLine::TextLine(const QString& text, QFont font, const AdaptiveColor& color, QWidget* parent)
    : Themed(parent), font_(std::move(font)), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void TextLine::setText(const QString& text) {
    text_ = shapedText(text, font_);
    const QFontMetricsF metrics(font_);
    hint_ = ceilSize({text_.size().width(), metrics.height()});
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_.resolve(appearance_));
    // Centres the shaped line vertically in whatever height the layout gave the widget.
    painter.drawStaticText(QPointF(0, (height() - text_.size().height()) / 2), text_);
}

} // namespace orlavo::workspace
