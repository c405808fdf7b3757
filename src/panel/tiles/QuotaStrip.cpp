/*
 * Draws one card that lists every quota window of the model: a capitalised header with a symbol,
 * then one row per window with the tool badge, the window name, a fill bar, the share left and the
 * reset countdown. rebuild builds QuotaStripContent from the model's quotas and clock, sets the
 * height, tooltip and texts, and raises a revision when something changed. paintEvent keeps the
 * whole card, rows included, in a CachedDrawing keyed by that revision, the theme and the
 * appearance. drawRows therefore runs only when one of those changes or after a resize.
 */
#include "panel/tiles/QuotaStrip.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "panel/controls/DisplayNumbers.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ToolBadge.h"
#include "panel/tiles/TilePainting.h"

namespace orlavo {

using tiles::paintBar;
using tiles::qt;
using tiles::resolve;

QuotaStrip::QuotaStrip(AppModel& model, QWidget* parent) : ModelTile(model, parent) {
    setObjectName(QStringLiteral("quotaStrip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start();
}

bool QuotaStrip::rebuild() {
    QuotaStripContent next = QuotaStripContent::build(model_.quotas(), model_.now());
    // rows_ serves as the built flag. With windows present, an equal build is skipped; with none,
    // rows_ stays empty, so every call rebuilds and reports a change.
    if (!rows_.empty() && next == content_) {
        return false;
    }
    content_ = std::move(next);
    // Every change gets a new revision, which is part of the cache key and forces the card to be
    // drawn again.
    ++revision_;
    setToolTip(tiles::wrappedToolTip(content_.tooltip));
    setAccessibleName(qt(content_.accessibleName));
    // The height follows the row count: two windows give 2 × 24 + 43 = 91.
    setFixedHeight(static_cast<int>(std::lround(content_.height)));
    QFont header = TextStyles::withWeight(TextStyles::caption(), QFont::DemiBold);
    header.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    header_.set(qt(content_.header).toUpper(), header);
    // Resizing keeps the existing TextRuns, and set only measures again those whose text or font
    // changed.
    rows_.resize(content_.rows.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QuotaRowContent& row = content_.rows[i];
        rows_[i].name.set(qt(row.windowName), TextStyles::system(12, QFont::Medium));
        rows_[i].share.set(qt(row.share), TextStyles::withWeight(TextStyles::caption(), QFont::Medium));
        rows_[i].reset.set(qt(row.reset), TextStyles::caption());
    }
    return true;
}

void QuotaStrip::resizeEvent(QResizeEvent* event) {
    // The cache key holds no size, so the drawing is dropped here.
    card_.clear();
    QWidget::resizeEvent(event);
}

void QuotaStrip::paintEvent(QPaintEvent*) {
    const Appearance appearance = this->appearance();
    const PanelTheme theme = this->theme();
    QPainter painter(this);
    const QSizeF size(this->size());
    // Everything changes only with the content or the look: the painted pixels are kept until then.
    card_.paint(
        painter, QPointF(0, 0), size,
        qHashMulti(revision_, static_cast<int>(theme), static_cast<int>(appearance)), [&](QPainter& into) {
            // Runs only on a cache miss, so the countdown texts change on screen only when a
            // rebuild changes the content.
            tileCard(theme, QuotaStripContent::kRadius).paint(into, QRectF(QPointF(), size), appearance);
            drawRows(into, appearance, theme);
        });
}

void QuotaStrip::drawRows(QPainter& painter, Appearance appearance, PanelTheme theme) {
    const QSizeF size(this->size());
    painter.setRenderHint(QPainter::Antialiasing);

    const double pad = QuotaStripContent::kPadding;
    const double width = size.width() - 2 * pad;
    constexpr double kHeaderHeight = 15;
    const QSizeF symbol = Symbols::size(content_.symbol, 11, QFont::DemiBold);
    Symbols::draw(painter, QRectF(pad, pad, symbol.width(), kHeaderHeight), content_.symbol, 11,
                  QFont::DemiBold, Theme::blueDeep().resolve(appearance));
    const QColor secondary = Theme::secondary().resolve(appearance);
    header_.draw(painter, QRectF(pad + symbol.width() + 6, pad, width - symbol.width() - 6, kHeaderHeight),
                 secondary, Qt::AlignLeft);

    const QBrush track = Theme::barTrack(theme, appearance);
    // Rows start below the padding, the 15 header and the spacing (14 + 15 + 8 = 37), then step 16
    // + 8 = 24 each. heightFor's figures come from this layout.
    double y = pad + kHeaderHeight + QuotaStripContent::kSpacing;
    // Bounded by both vectors, although rebuild keeps them the same length.
    for (std::size_t i = 0; i < content_.rows.size() && i < rows_.size(); ++i) {
        const QuotaRowContent& row = content_.rows[i];
        Row& line = rows_[i];
        const double h = QuotaRowContent::kHeight;
        const double gap = QuotaRowContent::kSpacing;
        paintToolBadge(painter, QPointF(pad, y), row.badge);
        double x = pad + ToolBadgeContent::kSize + gap;
        line.name.draw(painter, QRectF(x, y, QuotaRowContent::kNameWidth, h),
                       Theme::primary().resolve(appearance), Qt::AlignLeft);
        x += QuotaRowContent::kNameWidth + gap;
        // The reset and share columns are laid out from the right edge inward, and the bar gets
        // whatever room is left between the name and the share.
        double right = pad + width;
        line.reset.draw(painter,
                        QRectF(right - QuotaRowContent::kResetWidth, y, QuotaRowContent::kResetWidth, h),
                        secondary, Qt::AlignRight);
        right -= QuotaRowContent::kResetWidth + gap;
        line.share.draw(painter,
                        QRectF(right - QuotaRowContent::kShareWidth, y, QuotaRowContent::kShareWidth, h),
                        resolve(row.shareColor, appearance), Qt::AlignRight);
        right -= QuotaRowContent::kShareWidth + gap;
        // On a narrow card the bar is skipped rather than drawn with no width or a negative one.
        if (right > x) {
            const double barHeight = QuotaRowContent::kBarHeight;
            const QRectF bar(x, y + (h - barHeight) / 2, right - x, barHeight);
            // Without a percent the track is drawn empty. With one, DisplayNumbers::fillWidth
            // sizes the fill from the fraction, the bar width and kMinimumFill.
            const double fill = row.showFill ? DisplayNumbers::fillWidth(row.fillFraction, bar.width(),
                                                                         QuotaRowContent::kMinimumFill)
                                             : 0;
            paintBar(painter, bar, track, fill, resolve(row.fillColor, appearance));
        }
        y += h + gap;
    }
}

} // namespace orlavo
