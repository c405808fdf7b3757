/*
 * Paints the scroll thumb as a rounded bar in the primary colour at 35% opacity; Slide sets its
 * geometry and decides when it is shown.
 */
#include "panel/workspace/ScrollBar.h"

#include <QPainter>

#include "panel/controls/Theme.h"

namespace orlavo::workspace {

ScrollBar::ScrollBar(QWidget* parent) : Themed(parent) {
    setObjectName(QStringLiteral("scrollBar"));
    // Mouse events pass through to the column beneath, so the bar never takes a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScrollBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withOpacity(Theme::primary().resolve(appearance_), 0.35));
    // A radius of half the bar width rounds both ends fully.
    painter.drawRoundedRect(QRectF(rect()), kWidth / 2, kWidth / 2);
}

} // namespace orlavo::workspace
