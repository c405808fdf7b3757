/*
 * Shared keyboard-focus behaviour for the panel's buttons: a ring drawn in the deep blue at a
 * fixed width and opacity, and a check that turns a plain, unrepeated Return or Enter into a
 * click.
 */
#include "panel/controls/KeyboardFocus.h"

#include <algorithm>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Theme.h"

namespace orlavo::KeyboardFocus {

void paintRing(QPainter& painter, const QRectF& outline, double radius, Appearance appearance) {
    // Moving half the pen width in keeps the stroke wholly inside the outline; the corner shrinks
    // by the same amount, but not below 0.
    const double inset = kRingWidth / 2;
    const QRectF line = outline.adjusted(inset, inset, -inset, -inset);
    const double corner = std::max(0.0, radius - inset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::withOpacity(Theme::blueDeep().resolve(appearance), kRingOpacity), kRingWidth));
    painter.drawPath(continuousRoundedRect(line, {corner, corner, corner, corner}));
    painter.restore();
}

bool isPlain(const QKeyEvent& event) {
    // Masking out the keypad bit lets the keypad's Enter count as plain.
    return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isReturn(const QKeyEvent& event) {
    return isPlain(event) && !event.isAutoRepeat() &&
           (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter);
}

bool clickOnReturn(QAbstractButton& button, QKeyEvent& event) {
    if (!isReturn(event)) {
        return false;
    }
    // The event is accepted before the click, so the key does not travel on to the parent.
    event.accept();
    button.click();
    return true;
}

} // namespace orlavo::KeyboardFocus
