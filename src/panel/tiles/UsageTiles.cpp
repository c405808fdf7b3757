/*
 * Builds and paints three model-driven panel pieces: the usage tile with one row per tool, the
 * quota strip with one bar per window, and the limit alert strip. Each is a ModelTile that names
 * the model fields it watches and calls start() last in its constructor. Its rebuild() builds
 * fresh content and returns false when that content equals what is held, so text runs are reset
 * only on real change. The usage rows and the quota strip raise a revision counter on rebuild and
 * key a cached drawing on it with the look, so pixels are repainted only when content, appearance
 * or theme change.
 */
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QVBoxLayout>

#include "panel/controls/DisplayNumbers.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextRun.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Tile.h"
#include "panel/controls/ToolBadge.h"
#include "panel/tiles/LimitAlertStrip.h"
#include "panel/tiles/QuotaStrip.h"
#include "panel/tiles/TilePainting.h"
#include "panel/tiles/UsageTile.h"

namespace orlavo {

using tiles::paintTintedStrip;
using tiles::resolve;

namespace {

// QString::fromStdString reads the bytes as UTF-8, which all the model's texts pass through here.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A capsule bar: the track over the whole rectangle, the fill from its leading edge.
void paintBar(QPainter& painter, const QRectF& track, const QBrush& trackBrush, double fillWidth,
              const QColor& fill) {
    // Half the height as every corner radius gives fully round ends to both the track and the
    // fill.
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackBrush);
    painter.drawPath(continuousRoundedRect(track, {radius, radius, radius, radius}));
    // A fill width of zero or less leaves only the track visible.
    if (fillWidth > 0) {
        painter.setBrush(fill);
        painter.drawPath(continuousRoundedRect(QRectF(track.topLeft(), QSizeF(fillWidth, track.height())),
                                               {radius, radius, radius, radius}));
    }
}

} // namespace

// The tool rows of the usage tile, painted in one pass.
class UsageTile::Rows : public QWidget {
  public:
    // The reference to the owning tile lets draw() read its content_ and appearance at paint time;
    // the vertical policy is fixed because rebuild() sets the height.
    explicit Rows(UsageTile& tile) : QWidget(&tile), tile_(tile) {
        setObjectName(QStringLiteral("usageRows"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void rebuild(const UsageTileContent& content) {
        // Raising the revision changes the cache key in paintEvent, so the next paint redraws
        // instead of reusing old pixels.
        ++revision_;
        // Lines stay index-matched to content.rows; surplus lines are dropped and new ones are
        // default-built before their runs are set below.
        lines_.resize(content.rows.size());
        for (std::size_t i = 0; i < content.rows.size(); ++i) {
            const UsageRowContent& row = content.rows[i];
            Line& line = lines_[i];
            line.name.set(qt(row.name), TextStyles::system(12, QFont::Medium));
            const QFont caption = TextStyles::caption();
            line.status.set(qt(row.statusText), caption);
            line.left.set(qt(row.leftText), TextStyles::withWeight(caption, QFont::Medium));
            line.reset.set(qt(row.resetRun), TextStyles::withWeight(caption, QFont::Medium));
            line.tokens.set(qt(row.tokens), tokenFont());
            line.cost.set(qt(row.cost), TextStyles::system(12, QFont::DemiBold));
        }
        reading_.set(qt(content.readingText), TextStyles::caption());
        // The token column width is shared by all rows: each token text is measured in the token
        // font through the callback, so the token cells line up from row to row.
        const QFontMetricsF tokens(tokenFont());
        tokenCell_ = UsageTileContent::tokenCellWidth(
            content.rows, [&](const std::string& text) { return tokens.horizontalAdvance(qt(text)); });
        const double rows = static_cast<double>(content.rows.size());
        // Rows plus the gaps between them: three rows give 3 row heights and 2 spacings, and
        // max(0, rows - 1) keeps zero rows from adding a negative gap.
        double height =
            rows * UsageRowContent::kHeight + std::max(0.0, rows - 1) * UsageTileContent::kRowSpacing;
        // The reading line below the rows adds one caption height, plus one spacing only when rows
        // sit above it.
        if (!content.readingText.empty()) {
            height += (rows > 0 ? UsageTileContent::kRowSpacing : 0) +
                      QFontMetricsF(TextStyles::caption()).height();
        }
        // Rounding up keeps a fractional total from clipping the last line.
        setFixedHeight(static_cast<int>(std::ceil(height)));
    }

  protected:
    // The rows change only with the content or the look: the painted pixels are kept until then.
    void paintEvent(QPaintEvent*) override {
        // The cache key combines the revision from rebuild() with the appearance, so a light/dark
        // switch repaints even when the content is unchanged.
        QPainter target(this);
        const Appearance appearance = tile_.appearance();
        cache_.paint(target, QPointF(0, 0), QSizeF(size()),
                     qHashMulti(revision_, static_cast<int>(appearance)),
                     [&](QPainter& painter) { draw(painter, appearance); });
    }

    // Each row is laid from both ends: badge and name from the left edge advance x, while cost,
    // tokens and the status frame are cut from the right edge; the status text or bar then fills
    // what lies between x and right.
    void draw(QPainter& painter, Appearance appearance) {
        const UsageTileContent& content = tile_.content_;
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = this->width();
        const QColor secondary = Theme::secondary().resolve(appearance);
        double y = 0;
        // Bounding by both sizes keeps the loop from indexing lines_ past its end if content and
        // lines ever differ in length.
        for (std::size_t i = 0; i < content.rows.size() && i < lines_.size(); ++i) {
            const UsageRowContent& row = content.rows[i];
            Line& line = lines_[i];
            const double h = UsageRowContent::kHeight;
            paintToolBadge(painter, QPointF(0, y), row.badge);
            double x = ToolBadgeContent::kSize + UsageRowContent::kSpacing;
            line.name.draw(painter, QRectF(x, y, UsageRowContent::kNameWidth, h),
                           Theme::primary().resolve(appearance), Qt::AlignLeft);
            x += UsageRowContent::kNameWidth + UsageRowContent::kSpacing;

            double right = width;
            // The cost cell has a fixed width and the token cell the shared measured width; each
            // takes kSpacing after it, moving right leftward.
            if (row.showCells) {
                const double cell = UsageRowContent::kCellWidth;
                line.cost.draw(painter, QRectF(right - cell, y, cell, h),
                               Theme::blueDeep().resolve(appearance), Qt::AlignRight);
                right -= cell + UsageRowContent::kSpacing;
                line.tokens.draw(painter, QRectF(right - tokenCell_, y, tokenCell_, h), secondary,
                                 Qt::AlignRight);
                right -= tokenCell_ + UsageRowContent::kSpacing;
            }
            switch (row.status) {
            case UsageRowContent::Status::waiting:
            case UsageRowContent::Status::noLogs:
            case UsageRowContent::Status::reset: {
                // A reset status is framed to kStatusWidth from the right edge, but never starts
                // before x plus the minimum gap; waiting and noLogs start at that gap and may use
                // all the room. With x 100, gap 8, right 300 and a status width of 120, reset text
                // gets 180 to 300 while waiting text gets 108 to 300.
                const double left =
                    std::max(x + UsageRowContent::kMinimumGap, row.status == UsageRowContent::Status::reset
                                                                   ? right - UsageRowContent::kStatusWidth
                                                                   : x + UsageRowContent::kMinimumGap);
                line.status.draw(painter, QRectF(left, y, right - left, h),
                                 resolve(row.statusColor, appearance), Qt::AlignRight);
                break;
            }
            case UsageRowContent::Status::bar: {
                // The frame is the status width left of right; the bar sits before it and the two
                // text runs inside it.
                const double frameLeft = right - UsageRowContent::kStatusWidth;
                // Two runs, trailing-aligned together in the frame.
                const double resetWidth = std::min(line.reset.naturalWidth(), UsageRowContent::kStatusWidth);
                line.reset.draw(painter, QRectF(right - resetWidth, y, resetWidth, h), secondary,
                                Qt::AlignRight);
                const double leftEnd = right - resetWidth;
                line.left.draw(painter, QRectF(frameLeft, y, std::max(0.0, leftEnd - frameLeft), h),
                               resolve(row.leftColor, appearance), Qt::AlignRight);
                // The bar ends one spacing before the frame and is drawn only if some width
                // remains after the name.
                const double barRight = frameLeft - UsageRowContent::kSpacing;
                if (barRight > x) {
                    const double barHeight = UsageRowContent::kBarHeight;
                    const QRectF track(x, y + (h - barHeight) / 2, barRight - x, barHeight);
                    // The track is the primary colour at 10% opacity; fillWidth turns the fraction
                    // into a width within the track, with kMinimumFill passed as its floor.
                    paintBar(painter, track, Theme::withOpacity(Theme::primary().resolve(appearance), 0.1),
                             DisplayNumbers::fillWidth(row.fillFraction, track.width(),
                                                       UsageRowContent::kMinimumFill),
                             resolve(row.tint, appearance));
                }
                break;
            }
            }
            // Every row, including the last, adds the row spacing, so y already sits where the
            // reading line's spacing ends.
            y += h + UsageTileContent::kRowSpacing;
        }
        if (!content.readingText.empty()) {
            // The reading line takes all the height left below the rows, which rebuild() sized to
            // one caption line.
            reading_.draw(painter, QRectF(0, y, width, height() - y), tertiaryColor().resolve(appearance),
                          Qt::AlignLeft);
        }
    }

  public:
    double tokenCell() const { return tokenCell_; }
    // An index past the rows yields an empty string instead of reading outside lines_.
    QString shownTokens(std::size_t row) const {
        return row < lines_.size() ? lines_[row].tokens.shown() : QString();
    }

  private:
    static QFont tokenFont() { return TextStyles::system(12); }

    // One set of text runs per row, set in rebuild() and drawn in draw().
    struct Line {
        TextRun name;
        TextRun status;
        TextRun left;
        TextRun reset;
        TextRun tokens;
        TextRun cost;
    };
    UsageTile& tile_;
    std::vector<Line> lines_;
    TextRun reading_;
    CachedDrawing cache_;
    std::size_t revision_ = 0;
    // Before the first rebuild the token cell falls back to the fixed cell width.
    double tokenCell_ = UsageRowContent::kCellWidth;
};

// The tile watches usage, the clock, scanning and three tracking switches; the card is first made
// from content_ as it stands before any rebuild.
UsageTile::UsageTile(AppModel& model, QWidget* parent)
    : ModelTile(model,
                {AppModel::Field::usage, AppModel::Field::now, AppModel::Field::scanning,
                 AppModel::Field::trackClaude, AppModel::Field::trackCodex, AppModel::Field::trackGemini},
                parent) {
    setObjectName(QStringLiteral("usageTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tile_ = new Tile(qt(content_.title), content_.symbol, adaptiveColor(content_.tint), this);
    tile_->setObjectName(QStringLiteral("usageTileCard"));
    layout->addWidget(tile_);
    // rebuild() dereferences both tile_ and rows_, so both exist before start().
    rows_ = new Rows(*this);
    tile_->contentLayout()->addWidget(rows_);
    start();
}

double UsageTile::tokenCellWidth() const {
    return rows_->tokenCell();
}

QString UsageTile::shownTokens(std::size_t row) const {
    return rows_->shownTokens(row);
}

bool UsageTile::rebuild() {
    // Quotas are read once into a local and passed into the build input together with the usage,
    // tracking switches, scanning flag and time.
    const std::vector<Quota> quotas = model_.quotas();
    UsageTileContent next =
        UsageTileContent::build({model_.usage(), quotas, model_.trackClaude(), model_.trackCodex(),
                                 model_.trackGemini(), model_.scanning(), model_.now()});
    // Equal content means nothing shown would change, so the tooltip, names, rows and repaint are
    // all skipped.
    if (rows_ != nullptr && next == content_) {
        return false;
    }
    content_ = std::move(next);
    // The card and the outer tile both carry the accessible name, so either one read by assistive
    // tools announces the same text.
    tile_->setToolTip(tiles::wrappedToolTip(content_.tooltip));
    tile_->setAccessibleName(qt(content_.accessibleName));
    setAccessibleName(qt(content_.accessibleName));
    // Rows are rebuilt first so their new revision and height are in place before the repaint is
    // scheduled.
    rows_->rebuild(content_);
    rows_->update();
    return true;
}

// The strip watches usage, the clock and two tracking switches; scanning is not among them.
QuotaStrip::QuotaStrip(AppModel& model, QWidget* parent)
    : ModelTile(model,
                {AppModel::Field::usage, AppModel::Field::now, AppModel::Field::trackClaude,
                 AppModel::Field::trackCodex},
                parent) {
    setObjectName(QStringLiteral("quotaStrip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start();
}

bool QuotaStrip::rebuild() {
    QuotaStripContent next = QuotaStripContent::build(model_.quotas(), model_.now());
    // An empty rows_ stands for not yet built, so the first call always applies; while the content
    // has no rows, each call applies again.
    if (!rows_.empty() && next == content_) {
        return false;
    }
    content_ = std::move(next);
    // The new revision is part of the card cache key, forcing the next paint to redraw.
    ++revision_;
    setToolTip(tiles::wrappedToolTip(content_.tooltip));
    setAccessibleName(qt(content_.accessibleName));
    // The strip's height comes from the built content, rounded to whole pixels.
    setFixedHeight(static_cast<int>(std::lround(content_.height)));
    // The header is a demi-bold caption with 0.5 px absolute letter spacing, its text shown
    // upper-cased.
    QFont header = TextStyles::withWeight(TextStyles::caption(), QFont::DemiBold);
    header.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    header_.set(qt(content_.header).toUpper(), header);
    // Row runs stay index-matched to content_.rows and are set fresh each time.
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
    // Dropping the cached card makes the next paint redraw at the new size.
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
            // The card background is painted first so the header and rows land on top of it.
            tileCard(theme, QuotaStripContent::kRadius).paint(into, QRectF(QPointF(), size), appearance);
            drawRows(into, appearance, theme);
        });
}

// Draws the header row at the top, then one row per window below it: badge and name from the left,
// reset and share from the right, the bar in the space between.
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
    // The header text starts 6 px after the symbol and takes the rest of the padded width.
    header_.draw(painter, QRectF(pad + symbol.width() + 6, pad, width - symbol.width() - 6, kHeaderHeight),
                 secondary, Qt::AlignLeft);

    const QBrush track = Theme::tileFill(theme, appearance);
    // Rows begin below the header band of 15 px plus the strip spacing.
    double y = pad + kHeaderHeight + QuotaStripContent::kSpacing;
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
        // right starts at the inner right edge; each fixed-width cell and its gap move it
        // leftward.
        double right = pad + width;
        line.reset.draw(painter,
                        QRectF(right - QuotaRowContent::kResetWidth, y, QuotaRowContent::kResetWidth, h),
                        secondary, Qt::AlignRight);
        right -= QuotaRowContent::kResetWidth + gap;
        line.share.draw(painter,
                        QRectF(right - QuotaRowContent::kShareWidth, y, QuotaRowContent::kShareWidth, h),
                        resolve(row.shareColor, appearance), Qt::AlignRight);
        right -= QuotaRowContent::kShareWidth + gap;
        // The bar is drawn only when room remains between the name and the share cell.
        if (right > x) {
            const double barHeight = QuotaRowContent::kBarHeight;
            const QRectF bar(x, y + (h - barHeight) / 2, right - x, barHeight);
            // With showFill off the width is zero, so paintBar draws just the track.
            const double fill = row.showFill ? DisplayNumbers::fillWidth(row.fillFraction, bar.width(),
                                                                         QuotaRowContent::kMinimumFill)
                                             : 0;
            paintBar(painter, bar, track, fill, resolve(row.fillColor, appearance));
        }
        y += h + gap;
    }
}

// The strip has a fixed height and watches usage, the clock and two tracking switches.
LimitAlertStrip::LimitAlertStrip(AppModel& model, QWidget* parent)
    : ModelTile(model,
                {AppModel::Field::usage, AppModel::Field::now, AppModel::Field::trackClaude,
                 AppModel::Field::trackCodex},
                parent) {
    setObjectName(QStringLiteral("limitAlertStrip"));
    setFixedHeight(static_cast<int>(LimitAlertStripContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start();
}

bool LimitAlertStrip::rebuild() {
    // No alert from the model leaves next empty, meaning the strip shows nothing.
    const std::optional<Quota> alert = model_.limitAlert();
    std::optional<LimitAlertStripContent> next;
    if (alert) {
        next = LimitAlertStripContent::build(*alert, model_.now());
    }
    // An empty next equals the empty initial content_, so built_ makes the first call apply anyway
    // and set the runs.
    if (built_ && next == content_) {
        return false;
    }
    built_ = true;
    content_ = std::move(next);
    // The headline run is set with the content's minimum scale; with no alert both runs are set to
    // empty text.
    headline_.set(content_ ? qt(content_->headline) : QString(""), TextStyles::system(12, QFont::DemiBold),
                  LimitAlertStripContent::kMinimumScale);
    reset_.set(content_ ? qt(content_->reset) : QString(), TextStyles::caption());
    setAccessibleName(content_ ? qt(content_->accessibleName) : QString());
    return true;
}

void LimitAlertStrip::paintEvent(QPaintEvent*) {
    // With no alert nothing is painted, not even the tinted card.
    if (!content_) {
        return;
    }
    const Appearance appearance = this->appearance();
    QPainter painter(this);
    // The tinted card uses the content's tint, fill opacity, border opacity, border width and
    // radius.
    paintTintedStrip(card_, painter, QSizeF(size()), resolve(content_->tint, appearance),
                     {LimitAlertStripContent::kRadius, LimitAlertStripContent::kFillOpacity,
                      LimitAlertStripContent::kBorderOpacity, LimitAlertStripContent::kBorderWidth});
    painter.setRenderHint(QPainter::Antialiasing);

    const double pad = LimitAlertStripContent::kPadding;
    const double h = height();
    const QSizeF symbol = Symbols::size(content_->symbol, 11, QFont::DemiBold);
    Symbols::draw(painter, QRectF(pad, 0, symbol.width(), h), content_->symbol, 11, QFont::DemiBold,
                  resolve(content_->tint, appearance));
    // The reset text gets its whole natural width, rounded up, at the right edge.
    const double resetWidth = std::ceil(reset_.naturalWidth());
    const double right = width() - pad;
    reset_.draw(painter, QRectF(right - resetWidth, 0, resetWidth, h), Theme::secondary().resolve(appearance),
                Qt::AlignRight);
    const double left = pad + symbol.width() + 8;
    // The headline takes what remains between the symbol plus 8 px and 4 px before the reset text,
    // clamped at zero.
    headline_.draw(painter, QRectF(left, 0, std::max(0.0, right - resetWidth - 4 - left), h),
                   Theme::primary().resolve(appearance), Qt::AlignLeft);
}

} // namespace orlavo
