/*
 * A text-only button that paints its label in a role colour, inset by the keyboard ring's margins,
 * and draws that ring while it has focus. sizeHint and around add the same margins, so layout and
 * painting agree on where the text sits.
 */
#include "panel/controls/TextButton.h"

#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

TextButton::TextButton(const QString& text, QFont font, ColorRole role, Qt::Alignment alignment,
                       QWidget* parent)
    : QAbstractButton(parent), role_(role), alignment_(alignment) {
    setText(text);
    setFont(std::move(font));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Focus comes from Tab only, so a click never leaves a ring behind.
    setFocusPolicy(Qt::TabFocus);
}

QSize TextButton::textSize() const {
    const QFontMetricsF metrics(font());
    // Rounded up so the whole advance and line height fit in integer pixels.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize TextButton::sizeHint() const {
    return textSize().grownBy(KeyboardFocus::kTextMargins);
}

QRect TextButton::around(const QRect& text) {
    return text.marginsAdded(KeyboardFocus::kTextMargins);
}

void TextButton::paintEvent(QPaintEvent*) {
    const Appearance appearance = ViewContext::of(this).appearance;
    QPainter painter(this);
    painter.setFont(font());
    QColor color = RoleColor{role_, 1}.resolve(appearance);
    // While pressed, the resolved colour keeps 60 % of its alpha.
    if (isDown()) {
        color.setAlphaF(color.alphaF() * 0.6F);
    }
    painter.setPen(color);
    painter.drawText(rect().marginsRemoved(KeyboardFocus::kTextMargins), alignment_ | Qt::AlignVCenter,
                     text());
    if (hasFocus()) {
        KeyboardFocus::paintRing(painter, QRectF(rect()), height() / 2.0, appearance);
    }
}

void TextButton::keyPressEvent(QKeyEvent* event) {
    // Return is handled by the focus helper when it takes the key; anything else goes to the base
    // class, which handles Space.
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace orlavo
