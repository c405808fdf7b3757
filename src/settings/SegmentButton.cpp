/*
 * Draws and sizes one checkable segment of a segmented control. The size hint and the painter
 * share one margin: the body is the widget's rect inset by kMargin on each side, and the focus
 * ring is drawn in that border. What gets painted comes from the button's checked, down and focus
 * flags, and the appearance is read afresh at each paint.
 */
#include "settings/SegmentButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "settings/FormControls.h"

namespace orlavo {

namespace {

constexpr double kPaddingX = 12;
constexpr double kPaddingY = 4;

} // namespace

SegmentButton::SegmentButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFont(TextStyles::body());
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SegmentButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Example: a text 40.2 pixels wide gives ceil(40.2 + 24) = 65, plus 6 for the ring's margin,
    // so 71 wide.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kPaddingX)) + 2 * kMargin,
            static_cast<int>(std::ceil(metrics.height() + 2 * kPaddingY)) + 2 * kMargin};
}

void SegmentButton::paintEvent(QPaintEvent*) {
    const Appearance appearance = appearanceOf(this);
    const QColor primary = Theme::primary().resolve(appearance);
    const QRectF body = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QPainterPath shape = continuousRoundedRect(body, {kRadius, kRadius, kRadius, kRadius});
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        painter.fillPath(shape, Theme::blueDeep().resolve(appearance));
    } else {
        painter.fillPath(shape, Theme::withOpacity(primary, isDown() ? 0.14 : 0.07));
        // The 1-pixel stroke runs half a pixel inside the body, with the radius shrunk to match,
        // so the line stays within the fill's edge.
        painter.setPen(QPen(Theme::withOpacity(primary, 0.12), 1));
        painter.drawPath(continuousRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5),
                                               {kRadius - 0.5, kRadius - 0.5, kRadius - 0.5, kRadius - 0.5}));
    }
    painter.setFont(font());
    painter.setPen(isChecked() ? QColor(Qt::white) : primary);
    painter.drawText(body, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        // The ring wraps the whole widget with radius kRadius + kMargin = 9, concentric with the
        // body's corners.
        KeyboardFocus::paintRing(painter, QRectF(rect()), kRadius + kMargin, appearance);
    }
}

void SegmentButton::keyPressEvent(QKeyEvent* event) {
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace orlavo
