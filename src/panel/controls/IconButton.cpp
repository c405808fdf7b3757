/*
 * Draws a round, fixed-size symbol button whose face is a tinted disc and a symbol, brighter while
 * hovered. The face is kept in a CachedDrawing keyed on appearance, hover and symbol, so it is
 * only redrawn when one of those changes. Enter and leave events flip the hover state, hitButton
 * limits presses to the disc, and the keyboard ring and the Return handling come from
 * KeyboardFocus.
 */
#include "panel/controls/IconButton.h"

#include <cmath>

#include <QEnterEvent>
#include <QEvent>
#include <QHashFunctions>
#include <QKeyEvent>
#include <QLineF>
#include <QPainter>

#include "panel/controls/ControlMetrics.h"
#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

IconButton::IconButton(std::string symbol, const QString& label, double size, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), size_(size) {
    // A fractional size rounds up so the widget is never smaller than the disc: 27.5 gives 28.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setFocusPolicy(Qt::TabFocus);
    // symbol_ is already set, so this call only applies the tooltip and the accessible name.
    setSymbol(symbol_, label);
}

void IconButton::setSymbol(std::string symbol, const QString& label) {
    // Only a new symbol repaints; the label is not drawn, so changing it alone needs no repaint.
    if (symbol != symbol_) {
        symbol_ = std::move(symbol);
        update();
    }
    // Tooltips take rich text when they look like it: the label is escaped and marked as such.
    setToolTip(QStringLiteral("<qt>") + label.toHtmlEscaped() + QStringLiteral("</qt>"));
    setAccessibleName(label);
}

QSize IconButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void IconButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool IconButton::hitButton(const QPoint& position) const {
    const QPointF centre(size_ / 2, size_ / 2);
    // Adding half a point tests the pixel's centre, so edge pixels count alike on every side; the
    // square's corners outside the circle do not press.
    return QLineF(centre, QPointF(position) + QPointF(0.5, 0.5)).length() <= size_ / 2;
}

void IconButton::paintEvent(QPaintEvent*) {
    const Appearance appearance = ViewContext::of(this).appearance;
    QPainter painter(this);
    face_.paint(painter, QPointF(0, 0), QSizeF(size_, size_),
                qHashMulti(0, static_cast<int>(appearance), hovering_, QString::fromStdString(symbol_)),
                [&](QPainter& into) {
                    const QColor primary = Theme::primary().resolve(appearance);
                    const QRectF frame(0, 0, size_, size_);
                    into.setPen(Qt::NoPen);
                    into.setBrush(Theme::withOpacity(primary, hovering_ ? 0.1 : 0.04));
                    into.drawEllipse(frame);
                    Symbols::draw(into, frame, symbol_, ControlMetrics::iconGlyphSize(size_), QFont::DemiBold,
                                  hovering_ ? primary : Theme::secondary().resolve(appearance));
                });
    // The ring is painted after the cached face, so gaining or losing focus needs no new face.
    if (hasFocus()) {
        KeyboardFocus::paintRing(painter, QRectF(0, 0, size_, size_), size_ / 2, appearance);
    }
}

void IconButton::keyPressEvent(QKeyEvent* event) {
    // Return clicks the button; every other key, Space included, goes to QAbstractButton.
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace orlavo
