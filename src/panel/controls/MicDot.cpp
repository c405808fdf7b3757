/*
 * Paints the microphone's orange dot with a radial glow whose radius and opacity come from
 * MicDotContent, and wraps it in a widget that drives the glow with a Pulse. Until the widget's
 * first showing it draws the resting glow; after that, glow() follows the breath's phase. The
 * Pulse's area is kept in step with the widget's rectangle on show and on resize.
 */
#include "panel/controls/MicDot.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

#include "panel/controls/Surfaces.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

void paintMicDot(QPainter& painter, const QPointF& center, const MicDotContent::Glow& glow,
                 Appearance appearance) {
    const QColor orange = Theme::orange().resolve(appearance);
    const double dot = MicDotContent::kSize / 2;
    // The halo reaches the glow radius past the dot's edge.
    const double reach = dot + glow.radius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The glow: a shadow of the dot, standing in for a blur by fading out over its radius.
    QRadialGradient halo(center, reach);
    // The stop at dot/reach puts the full glow opacity at the dot's edge and fades it to nothing
    // at the outer reach; a dot of radius 4 with a glow of 6 puts the stop at 0.4. The solid dot
    // covers everything inside that stop.
    halo.setColorAt(dot / reach, Theme::withOpacity(orange, glow.opacity));
    halo.setColorAt(1, Theme::withOpacity(orange, 0));
    painter.setBrush(halo);
    painter.drawEllipse(center, reach, reach);
    painter.setBrush(orange);
    painter.drawEllipse(center, dot, dot);
    painter.restore();
}

MicDot::MicDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("micDot"));
    setAccessibleName(QString::fromLatin1(MicDotContent::kAccessibleName));
    // The Pulse's period is twice kBreathMilliseconds.
    breath_ = new Pulse(this, std::chrono::milliseconds(2 * MicDotContent::kBreathMilliseconds));
    breath_->setLook(&MicDotContent::look);
    breath_->setFramesPerSecond(Pulse::kBreathFramesPerSecond);
    // The hinted size serves as the area before layout; showEvent and resizeEvent replace it with
    // the real rectangle.
    breath_->setArea(QRectF(QPointF(0, 0), QSizeF(sizeHint())));
}

bool MicDot::breathing() const {
    return breath_->running();
}

MicDotContent::Glow MicDot::glow() const {
    // Before the first show, the resting glow is drawn whatever the Pulse's phase.
    if (!pulse_) {
        return MicDotContent::kRest;
    }
    return MicDotContent::breath(breath_->phase());
}

QSize MicDot::sizeHint() const {
    // Leaves room on each side of the dot for the glow at its widest.
    const int side = static_cast<int>(std::ceil(MicDotContent::kSize + 2 * kGlowMargin));
    return QSize(side, side);
}

void MicDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMicDot(painter, QRectF(rect()).center(), glow(), ViewContext::of(this).appearance);
}

void MicDot::showEvent(QShowEvent* event) {
    // Deliberately not reduce motion: the breath is how the dot says it is live.
    pulse_ = true;
    breath_->setArea(QRectF(rect()));
    // The area is set before the breath is asked for, so its first frames cover the current
    // rectangle.
    breath_->setWanted(true);
    QWidget::showEvent(event);
}

void MicDot::resizeEvent(QResizeEvent* event) {
    breath_->setArea(QRectF(rect()));
    QWidget::resizeEvent(event);
}

} // namespace orlavo
