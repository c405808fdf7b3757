#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/BatteryGlyph.h"
#include "panel/controls/MicDot.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace {

using Battery = BatteryGlyphContent;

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
    painter.drawPath(rounded(QRectF(x + 0.5, y + 0.5, Battery::kBodyWidth - 1, Battery::kHeight - 1),
                             Battery::kBodyRadius - 0.5));
    painter.setPen(Qt::NoPen);
    painter.fillPath(rounded(QRectF(x + Battery::kBarInset, y + (Battery::kHeight - Battery::kBarHeight) / 2,
                                    content.barWidth, Battery::kBarHeight),
                             Battery::kBarRadius),
                     content.level.resolve(appearance));
    painter.fillPath(rounded(QRectF(x + Battery::kNubX, y + (Battery::kHeight - Battery::kNubHeight) / 2,
                                    Battery::kNubWidth, Battery::kNubHeight),
                             1),
                     outline);
    painter.restore();
    if (content.bolt) {
        const QRectF body(x, y, Battery::kBodyWidth, Battery::kHeight);
        // A one-point soft shadow: the glyph in faint black around its place, then the glyph.
        const QColor shadow = Theme::srgb(0, 0, 0, 0.33 / 3);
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
    content_ = BatteryGlyphContent::build(state_, compact_, showPercent_);
    setAccessibleName(QString::fromStdString(content_.accessibleName));
    percent_.setText(QString::fromStdString(content_.percentText.value_or("")));
    percent_.prepare(QTransform(), TextStyles::system(content_.percentPointSize, QFont::Medium));
    updateGeometry();
    update();
}

QSize BatteryGlyph::sizeHint() const {
    double width = Battery::kWidth;
    double height = Battery::kHeight;
    if (content_.percentText) {
        width += Battery::kSpacing + percent_.size().width();
        height = std::max(height, percent_.size().height());
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void BatteryGlyph::paintEvent(QPaintEvent*) {
    const Appearance appearance = ViewContext::of(this).appearance;
    QPainter painter(this);
    const double middle = height() / 2.0;
    paintBattery(painter, QPointF(0, middle - Battery::kHeight / 2), content_, appearance);
    if (content_.percentText) {
        painter.setFont(TextStyles::system(content_.percentPointSize, QFont::Medium));
        painter.setPen(Theme::secondary().resolve(appearance));
        painter.drawStaticText(
            QPointF(Battery::kWidth + Battery::kSpacing, middle - percent_.size().height() / 2), percent_);
    }
}

void paintMicDot(QPainter& painter, const QPointF& center, const MicDotContent::Glow& glow,
                 Appearance appearance) {
    const QColor orange = Theme::orange().resolve(appearance);
    const double dot = MicDotContent::kSize / 2;
    const double reach = dot + glow.radius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The glow: a shadow of the dot, standing in for a blur by fading out over its radius.
    QRadialGradient halo(center, reach);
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
    breath_ = new Pulse(this, std::chrono::milliseconds(2 * MicDotContent::kBreathMilliseconds));
    breath_->setLook(&MicDotContent::look);
    breath_->setFramesPerSecond(Pulse::kBreathFramesPerSecond);
    breath_->setArea(QRectF(QPointF(0, 0), QSizeF(sizeHint())));
}

bool MicDot::breathing() const {
    return breath_->running();
}

MicDotContent::Glow MicDot::glow() const {
    if (!pulse_) {
        return MicDotContent::kRest;
    }
    return MicDotContent::breath(breath_->phase());
}

QSize MicDot::sizeHint() const {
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
    breath_->setWanted(true);
    QWidget::showEvent(event);
}

void MicDot::resizeEvent(QResizeEvent* event) {
    breath_->setArea(QRectF(rect()));
    QWidget::resizeEvent(event);
}

void paintAttentionDot(QPainter& painter, const QPointF& center, const AttentionDotContent& content,
                       Appearance appearance, double fade) {
    const double radius = AttentionDotContent::kSize / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * std::clamp(fade, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(content.dot.resolve(appearance));
    painter.drawEllipse(center, radius, radius);
    if (content.ringOpacity > 0) {
        const double ring = radius * AttentionDotContent::kRingScale;
        painter.setOpacity(painter.opacity() * content.ringOpacity);
        painter.setPen(QPen(content.ring.resolve(appearance),
                            AttentionDotContent::kRingWidth * AttentionDotContent::kRingScale));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(center, ring, ring);
    }
    painter.restore();
}

QRectF attentionDotArea(const QPointF& center) {
    // A pixel more for the antialiased edge.
    const double reach = AttentionDotContent::kReach + 1;
    return {center.x() - reach, center.y() - reach, 2 * reach, 2 * reach};
}

void paintSymbolEffect(QPainter& painter, const QRectF& rect, std::string_view symbol, double pointSize,
                       const QColor& color, std::optional<double> phase, Qt::Alignment alignment) {
    const int layers = Symbols::layers(symbol);
    if (!phase || layers == 0) {
        Symbols::draw(painter, rect, symbol, pointSize, QFont::DemiBold, color, alignment);
        return;
    }
    Symbols::drawLayers(
        painter, rect, symbol, pointSize, QFont::DemiBold, color,
        [&](int layer) { return SymbolEffectContent::layerOpacity(layer, layers, *phase); }, alignment);
}

} // namespace orlavo
