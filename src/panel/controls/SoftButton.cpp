/*
 * Draws a secondary button as a capsule filled with a faint tint and the label in the full tint,
 * sized from the label's font metrics plus padding. Each paint reads the press animation for a
 * scale and a fill opacity, scales about the centre and hands the capsule drawing to capsule_
 * under a key hashed from the tint, the fill opacity passed through hundredths, and the text. The
 * focus ring is drawn after the capsule and outside it. Return goes to KeyboardFocus first, other
 * keys to QAbstractButton.
 */
#include "panel/controls/SoftButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "panel/controls/ControlMetrics.h"
#include "panel/controls/ControlPainting.h"
#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

using namespace controls;

namespace {

constexpr double kSoftPaddingX = 14;

} // namespace

SoftButton::SoftButton(const QString& text, AdaptiveColor tint, QWidget* parent)
    : QAbstractButton(parent), tint_(std::move(tint)) {
    setText(text);
    setFont(TextStyles::system(kLabelSize, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab focus only, so a mouse click does not take focus and draw the ring.
    setFocusPolicy(Qt::TabFocus);
    // press_ is what pressAmount reads, and so what sets each paint's scale and fill opacity.
    press_ = pressFeedback(this);
}

void SoftButton::setTint(AdaptiveColor tint) {
    tint_ = std::move(tint);
    update();
}

QSize SoftButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // A label 40 wide gets ceil(40 + 2 * 14) = 68 wide; the height is the font's line height plus
    // kPaddingY on each side.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kSoftPaddingX)),
            static_cast<int>(std::ceil(metrics.height() + 2 * kPaddingY))};
}

double SoftButton::pressAmount() const {
    return press_->currentValue().toDouble();
}

void SoftButton::paintEvent(QPaintEvent*) {
    const QColor tint = tint_.resolve(ViewContext::of(this).appearance);
    const ControlMetrics::PressLook look = ControlMetrics::soft(pressAmount());
    const QRectF body = rect();
    QPainter painter(this);
    // Smoothing only while the press scales the painter; at scale 1 nothing is transformed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, look.scale != 1);
    scaleAboutCentre(painter, body, look.scale);
    const size_t key = qHashMulti(0, tint.rgba(), hundredths(look.fillOpacity), text());
    capsule_.paint(painter, body.topLeft(), body.size(), key, [&](QPainter& into) {
        // The drawing is made at the origin in its own coordinates; paint places it at the body's
        // top left.
        const QRectF area(QPointF(0, 0), body.size());
        into.fillPath(capsule(area), Theme::withOpacity(tint, look.fillOpacity));
        strokeInside(into, area, 0.5, Theme::withOpacity(tint, 0.12));
        into.setFont(font());
        into.setPen(tint);
        into.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
    });
    // Drawn under the same press scale as the capsule, so the ring shrinks with it.
    if (hasFocus()) {
        KeyboardFocus::paintRing(painter, body, body.height() / 2, ViewContext::of(this).appearance);
    }
}

void SoftButton::keyPressEvent(QKeyEvent* event) {
    // Keys clickOnReturn does not take go to QAbstractButton, which presses on Space.
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace orlavo
