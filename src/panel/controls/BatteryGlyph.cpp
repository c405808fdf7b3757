/*
 * Draws a battery outline with a level bar, a nub and an optional bolt, and wraps it in a widget
 * that may show a percentage label to its right. The widget keeps the reading, the compact flag
 * and the percent flag, and any change to these rebuilds the derived content. A rebuild sets the
 * spoken name and the prepared label text, then asks for new geometry and a repaint. Painting only
 * reads that content, and centres the battery and the label vertically in whatever height the
 * widget has.
 */
#include "panel/controls/BatteryGlyph.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace {

using Battery = BatteryGlyphContent;

// The same radius on all four corners, through the shared continuous-corner path.
QPainterPath rounded(const QRectF& rect, double radius) {
    return continuousRoundedRect(rect, {radius, radius, radius, radius});
}

} // namespace

void paintBattery(QPainter& painter, const QPointF& topLeft, const BatteryGlyphContent& content,
                  Appearance appearance) {
    const double x = topLeft.x();
    const double y = topLeft.y();
    const QColor outline = content.outline.resolve(appearance);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the body's edge.
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in half a point and shrunk by one so that the 1-point pen, centred on the path, stays
    // within the body rectangle; the radius shrinks by the same half point so the corner follows
    // the outer edge.
    painter.drawPath(rounded(QRectF(x + 0.5, y + 0.5, Battery::kBodyWidth - 1, Battery::kHeight - 1),
                             Battery::kBodyRadius - 0.5));
    painter.setPen(Qt::NoPen);
    // The level bar's width comes from the built content; the bar is centred vertically and set in
    // from the left by the bar inset.
    painter.fillPath(rounded(QRectF(x + Battery::kBarInset, y + (Battery::kHeight - Battery::kBarHeight) / 2,
                                    content.barWidth, Battery::kBarHeight),
                             Battery::kBarRadius),
                     content.level.resolve(appearance));
    // The nub takes the outline colour, so it matches the border.
    painter.fillPath(rounded(QRectF(x + Battery::kNubX, y + (Battery::kHeight - Battery::kNubHeight) / 2,
                                    Battery::kNubWidth, Battery::kNubHeight),
                             1),
                     outline);
    // Restored before the bolt, so the pen, brush and antialiasing set here do not carry over to
    // the bolt or back to the caller.
    painter.restore();
    if (content.bolt) {
        const QRectF body(x, y, Battery::kBodyWidth, Battery::kHeight);
        // A one-point soft shadow: the glyph in faint black around its place, then the glyph.
        const QColor shadow = Theme::srgb(0, 0, 0, 0.33 / 3);
        // Three faint copies shifted left, right and down sit under the white bolt; the 0.33 alpha
        // is divided by three across them.
        for (const QPointF offset : {QPointF(-0.5, 0), QPointF(0.5, 0), QPointF(0, 0.5)}) {
            Symbols::draw(painter, body.translated(offset), Battery::kBoltSymbol, Battery::kBoltSize,
                          QFont::Bold, shadow);
        }
        Symbols::draw(painter, body, Battery::kBoltSymbol, Battery::kBoltSize, QFont::Bold, Qt::white);
    }
}

BatteryGlyph::BatteryGlyph(bool compact, bool showPercent, QWidget* parent)
    : QWidget(parent), compact_(compact), showPercent_(showPercent) {
    setObjectName(QStringLiteral("batteryGlyph"));
    percent_.setTextFormat(Qt::PlainText);
    rebuild();
}

void BatteryGlyph::setState(const BatteryState& state) {
    // An equal reading returns early, so repeated updates with the same state cause no layout or
    // paint work.
    if (state == state_) {
        return;
    }
    state_ = state;
    rebuild();
}

void BatteryGlyph::setShowPercent(bool showPercent) {
    if (showPercent == showPercent_) {
        return;
    }
    showPercent_ = showPercent;
    rebuild();
}

void BatteryGlyph::rebuild() {
    // Everything shown derives from these three inputs; the constructor calls this too, so the
    // content is valid before the first size hint or paint.
    content_ = BatteryGlyphContent::build(state_, compact_, showPercent_);
    setAccessibleName(QString::fromStdString(content_.accessibleName));
    // With no percent text the label is left empty; sizeHint and paintEvent test percentText
    // itself, not this label.
    percent_.setText(QString::fromStdString(content_.percentText.value_or("")));
    // Prepared with the same font that paintEvent sets, so the size measured here matches what is
    // drawn.
    percent_.prepare(QTransform(), TextStyles::system(content_.percentPointSize, QFont::Medium));
    // The width depends on whether there is a label and how long it is, so the layout must ask
    // again.
    updateGeometry();
    update();
}

QSize BatteryGlyph::sizeHint() const {
    double width = Battery::kWidth;
    double height = Battery::kHeight;
    if (content_.percentText) {
        // Example: a label 30 wide adds the spacing plus 30 to the battery's width, and the height
        // becomes the taller of the battery and the label.
        width += Battery::kSpacing + percent_.size().width();
        height = std::max(height, percent_.size().height());
    }
    // Rounded up so the fractional drawing is never clipped by the integer size.
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void BatteryGlyph::paintEvent(QPaintEvent*) {
    const Appearance appearance = ViewContext::of(this).appearance;
    QPainter painter(this);
    const double middle = height() / 2.0;
    // Setting the top at the middle minus half the battery's height centres the battery
    // vertically, whatever height the layout gives.
    paintBattery(painter, QPointF(0, middle - Battery::kHeight / 2), content_, appearance);
    if (content_.percentText) {
        painter.setFont(TextStyles::system(content_.percentPointSize, QFont::Medium));
        painter.setPen(Theme::secondary().resolve(appearance));
        painter.drawStaticText(
            QPointF(Battery::kWidth + Battery::kSpacing, middle - percent_.size().height() / 2), percent_);
    }
}

} // namespace orlavo
