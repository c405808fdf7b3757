/*
 * Keeps one line of text shaped for the width it was last drawn at. set stores the text and its
 * natural width and marks the shape stale; draw reshapes only when the rectangle's width differs
 * from the last one. shape picks a scale no smaller than the minimum, elides to the room left at
 * that scale and prepares the static text under that scale.
 */
#include "panel/controls/TextRun.h"

#include <algorithm>
#include <utility>

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

namespace orlavo {

TextRun::TextRun(const QString& text, QFont font, double minimumScale) {
    set(text, std::move(font), minimumScale);
}

void TextRun::set(const QString& text, QFont font, double minimumScale) {
    // Unchanged input keeps the current shape, so calling set on every paint costs nothing.
    if (text == text_ && font == font_ && minimumScale == minimumScale_) {
        return;
    }
    text_ = text;
    font_ = std::move(font);
    minimumScale_ = minimumScale;
    natural_ = QFontMetricsF(font_).horizontalAdvance(text_);
    // -1 matches no real width, forcing the next draw to reshape.
    width_ = -1;
}

void TextRun::shape(double width) {
    width_ = width;
    scale_ = 1;
    // Shrinks only when the text is too wide and shrinking is allowed. At natural width 120, width
    // 100 and minimum 0.9, the scale is 0.9, the room 111.12 and the text is elided; with minimum
    // 0.8 the scale is 0.833 and the room 120.01, so it fits whole.
    if (natural_ > width && minimumScale_ < 1 && natural_ > 0) {
        scale_ = std::max(minimumScale_, width / natural_);
    }
    // At the scale the text's own width is exactly the room; a hair more keeps rounding from eliding it.
    const double room = std::max(0.0, width / scale_) + (scale_ < 1 ? 0.01 : 0);
    const QString shown = QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, room);
    shaped_ = QStaticText(shown);
    shaped_.setTextFormat(Qt::PlainText);
    shaped_.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared under the same scale the painter applies in draw.
    shaped_.prepare(QTransform::fromScale(scale_, scale_), font_);
}

void TextRun::draw(QPainter& painter, const QRectF& rect, const QColor& color, Qt::Alignment alignment) {
    // Empty text or a rectangle with no width draws nothing and keeps the old shape.
    if (text_.isEmpty() || rect.width() <= 0) {
        return;
    }
    if (rect.width() != width_) {
        shape(rect.width());
    }
    // The prepared size is in unscaled units; multiplied by the scale it is the size on screen,
    // used for alignment and vertical centring.
    const QSizeF size = shaped_.size() * scale_;
    const double x = (alignment & Qt::AlignRight)     ? rect.right() - size.width()
                     : (alignment & Qt::AlignHCenter) ? rect.center().x() - size.width() / 2
                                                      : rect.left();
    painter.save();
    painter.translate(x, rect.top() + (rect.height() - size.height()) / 2);
    painter.scale(scale_, scale_);
    painter.setFont(font_);
    painter.setPen(color);
    painter.drawStaticText(QPointF(0, 0), shaped_);
    painter.restore();
}

} // namespace orlavo
