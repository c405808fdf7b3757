/*
 * A text-only button: its size hint is the caption text grown by the focus margins, its paint
 * draws the text right-aligned in the secondary colour with a ring while focused, and Return
 * clicks it.
 */
#include "panel/shelf/ClearButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "panel/controls/ColorRole.h"
#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"

namespace orlavo::shelf {

ClearButton::ClearButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click never gives it focus and the ring shows just for the
    // keyboard.
    setFocusPolicy(Qt::TabFocus);
}

QSize ClearButton::textSize() const {
    const QFontMetricsF metrics(TextStyles::caption());
    // Rounded up so the whole int size never cuts off the last fraction of the text.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize ClearButton::sizeHint() const {
    // The margins keep room around the text for the focus ring painted at the widget's edge.
    return textSize().grownBy(KeyboardFocus::kTextMargins);
}

void ClearButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(TextStyles::caption());
    const Appearance appearance = ViewContext::of(this).appearance;
    QColor color = RoleColor{ColorRole::secondary}.resolve(appearance);
    if (isDown()) {
        // While pressed the colour fades to 0.6 of its alpha, e.g. 0.8 becomes 0.48.
        color.setAlphaF(color.alphaF() * 0.6F);
    }
    painter.setPen(color);
    painter.drawText(rect().marginsRemoved(KeyboardFocus::kTextMargins), Qt::AlignRight | Qt::AlignVCenter,
                     text());
    if (hasFocus()) {
        // Half the height as radius makes the ring a capsule around the text.
        KeyboardFocus::paintRing(painter, QRectF(rect()), height() / 2.0, appearance);
    }
}

void ClearButton::keyPressEvent(QKeyEvent* event) {
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        // Keys other than Return keep the standard button handling.
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace orlavo::shelf
