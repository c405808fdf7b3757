/*
 * Draws the warning strip for the model's limit alert. rebuild asks the model for the alert,
 * builds the strip content from it and the model's time, and loads the headline and reset texts.
 * paintEvent draws the tinted strip, the symbol, the reset text pinned right and the headline in
 * what remains. With no alert the content is empty and nothing is painted.
 */
#include "panel/tiles/LimitAlertStrip.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/tiles/TilePainting.h"

namespace orlavo {

using tiles::paintTintedStrip;
using tiles::qt;
using tiles::resolve;

LimitAlertStrip::LimitAlertStrip(AppModel& model, QWidget* parent) : ModelTile(model, parent) {
    setObjectName(QStringLiteral("limitAlertStrip"));
    setFixedHeight(static_cast<int>(LimitAlertStripContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start();
}

bool LimitAlertStrip::rebuild() {
    const std::optional<Quota> alert = model_.limitAlert();
    std::optional<LimitAlertStripContent> next;
    if (alert) {
        next = LimitAlertStripContent::build(*alert, model_.now());
    }
    // built_ forces the first rebuild through even though an empty content equals the initial
    // empty content, so the text runs and accessible name are set at least once.
    if (built_ && next == content_) {
        return false;
    }
    built_ = true;
    content_ = std::move(next);
    headline_.set(content_ ? qt(content_->headline) : QString(""), TextStyles::system(12, QFont::DemiBold),
                  LimitAlertStripContent::kMinimumScale);
    reset_.set(content_ ? qt(content_->reset) : QString(), TextStyles::caption());
    setAccessibleName(content_ ? qt(content_->accessibleName) : QString());
    return true;
}

void LimitAlertStrip::paintEvent(QPaintEvent*) {
    if (!content_) {
        return;
    }
    const Appearance appearance = this->appearance();
    QPainter painter(this);
    paintTintedStrip(card_, painter, QSizeF(size()), resolve(content_->tint, appearance),
                     {LimitAlertStripContent::kRadius, LimitAlertStripContent::kFillOpacity,
                      LimitAlertStripContent::kBorderOpacity, LimitAlertStripContent::kBorderWidth});
    painter.setRenderHint(QPainter::Antialiasing);

    const double pad = LimitAlertStripContent::kPadding;
    const double h = height();
    const QSizeF symbol = Symbols::size(content_->symbol, 11, QFont::DemiBold);
    Symbols::draw(painter, QRectF(pad, 0, symbol.width(), h), content_->symbol, 11, QFont::DemiBold,
                  resolve(content_->tint, appearance));
    // The reset text keeps its natural width rounded up and is placed first; the headline starts 8
    // after the symbol, stops 4 before the reset text, and gets zero width if nothing is left.
    const double resetWidth = std::ceil(reset_.naturalWidth());
    const double right = width() - pad;
    reset_.draw(painter, QRectF(right - resetWidth, 0, resetWidth, h), Theme::secondary().resolve(appearance),
                Qt::AlignRight);
    const double left = pad + symbol.width() + 8;
    headline_.draw(painter, QRectF(left, 0, std::max(0.0, right - resetWidth - 4 - left), h),
                   Theme::primary().resolve(appearance), Qt::AlignLeft);
}

} // namespace orlavo
