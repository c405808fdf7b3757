/*
 * Draws the usage tile. UsageTile rebuilds a UsageTileContent from the model and, only when it
 * differs, updates the card's tooltip and accessible names and hands the content to its Rows
 * child. Rows shapes one set of text runs per tool row, fixes its own height from the row count,
 * and paints every row right to left into a cached drawing keyed by its revision and the
 * appearance. When painting, Rows reads the content back through its UsageTile reference, so its
 * lines must be rebuilt from that same content before the next paint.
 */
#include "panel/tiles/UsageTile.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QVBoxLayout>

#include "panel/controls/DisplayNumbers.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/TextRun.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Tile.h"
#include "panel/controls/ToolBadge.h"
#include "panel/tiles/TilePainting.h"

namespace orlavo {

using tiles::paintBar;
using tiles::qt;
using tiles::resolve;

// The tool rows of the usage tile, painted in one pass.
class UsageTile::Rows : public QWidget {
  public:
    explicit Rows(UsageTile& tile) : QWidget(&tile), tile_(tile) {
        setObjectName(QStringLiteral("usageRows"));
        // The width may stretch but the height is fixed, because rebuild sets it from the row
        // count.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Reshapes every run from the new content and bumps revision_, which is part of the cache key,
    // so the next paint redraws instead of reusing the old pixels.
    void rebuild(const UsageTileContent& content) {
        ++revision_;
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
        // The cell width is measured in the same font the token runs use, so the widest token text
        // fits without eliding; it stays at 40 when every text is narrower.
        const QFontMetricsF tokens(tokenFont());
        tokenCell_ = UsageTileContent::tokenCellWidth(
            content.rows, [&](const std::string& text) { return tokens.horizontalAdvance(qt(text)); });
        // Rows of 16 with 6 between them, plus the reading line and its gap when there is one:
        // three rows give 3·16 + 2·6 = 60. With no rows the reading line adds only the caption
        // height, since the gap follows a row. This mirrors the y steps in draw.
        const double rows = static_cast<double>(content.rows.size());
        double height =
            rows * UsageRowContent::kHeight + std::max(0.0, rows - 1) * UsageTileContent::kRowSpacing;
        if (!content.readingText.empty()) {
            height += (rows > 0 ? UsageTileContent::kRowSpacing : 0) +
                      QFontMetricsF(TextStyles::caption()).height();
        }
        setFixedHeight(static_cast<int>(std::ceil(height)));
    }

  protected:
    // The rows change only with the content or the look: the painted pixels are kept until then.
    void paintEvent(QPaintEvent*) override {
        QPainter target(this);
        const Appearance appearance = tile_.appearance();
        cache_.paint(target, QPointF(0, 0), QSizeF(size()),
                     qHashMulti(revision_, static_cast<int>(appearance)),
                     [&](QPainter& painter) { draw(painter, appearance); });
    }

    void draw(QPainter& painter, Appearance appearance) {
        const UsageTileContent& content = tile_.content_;
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = this->width();
        const QColor secondary = Theme::secondary().resolve(appearance);
        double y = 0;
        // Bounded by both lists, so a content with more rows than lines_ never indexes past
        // lines_, which only rebuild sizes.
        for (std::size_t i = 0; i < content.rows.size() && i < lines_.size(); ++i) {
            const UsageRowContent& row = content.rows[i];
            Line& line = lines_[i];
            const double h = UsageRowContent::kHeight;
            paintToolBadge(painter, QPointF(0, y), row.badge);
            double x = ToolBadgeContent::kSize + UsageRowContent::kSpacing;
            line.name.draw(painter, QRectF(x, y, UsageRowContent::kNameWidth, h),
                           Theme::primary().resolve(appearance), Qt::AlignLeft);
            x += UsageRowContent::kNameWidth + UsageRowContent::kSpacing;

            // Each row is laid out from the right edge leftwards: the cost cell, the token cell,
            // then the status area, with 8 between parts; right tracks the free edge. At a width
            // of 300 with a token cell of 40, the cost takes 260–300 and the tokens 212–252,
            // leaving right at 204.
            double right = width;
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
                // Waiting and no-logs rows fill from just past the name up to right. A reset row
                // is at most 114 wide and ends at right, but never starts closer than 4 to the
                // name.
                const double left =
                    std::max(x + UsageRowContent::kMinimumGap, row.status == UsageRowContent::Status::reset
                                                                   ? right - UsageRowContent::kStatusWidth
                                                                   : x + UsageRowContent::kMinimumGap);
                line.status.draw(painter, QRectF(left, y, right - left, h),
                                 resolve(row.statusColor, appearance), Qt::AlignRight);
                break;
            }
            case UsageRowContent::Status::bar: {
                const double frameLeft = right - UsageRowContent::kStatusWidth;
                // Two runs, trailing-aligned together in the frame.
                const double resetWidth = std::min(line.reset.naturalWidth(), UsageRowContent::kStatusWidth);
                line.reset.draw(painter, QRectF(right - resetWidth, y, resetWidth, h), secondary,
                                Qt::AlignRight);
                const double leftEnd = right - resetWidth;
                line.left.draw(painter, QRectF(frameLeft, y, std::max(0.0, leftEnd - frameLeft), h),
                               resolve(row.leftColor, appearance), Qt::AlignRight);
                const double barRight = frameLeft - UsageRowContent::kSpacing;
                // The bar spans from the name to 8 short of the frame, and is skipped when the row
                // is too narrow to leave any track.
                if (barRight > x) {
                    const double barHeight = UsageRowContent::kBarHeight;
                    const QRectF track(x, y + (h - barHeight) / 2, barRight - x, barHeight);
                    paintBar(painter, track, Theme::withOpacity(Theme::primary().resolve(appearance), 0.1),
                             DisplayNumbers::fillWidth(row.fillFraction, track.width(),
                                                       UsageRowContent::kMinimumFill),
                             resolve(row.tint, appearance));
                }
                break;
            }
            }
            // Each row advances by 16 plus the 6 spacing, so the reading line starts where the
            // height computed in rebuild expects it.
            y += h + UsageTileContent::kRowSpacing;
        }
        if (!content.readingText.empty()) {
            reading_.draw(painter, QRectF(0, y, width, height() - y), tertiaryColor().resolve(appearance),
                          Qt::AlignLeft);
        }
    }

  public:
    double tokenCell() const { return tokenCell_; }
    QString shownTokens(std::size_t row) const {
        // An out-of-range row gives an empty string rather than failing.
        return row < lines_.size() ? lines_[row].tokens.shown() : QString();
    }

  private:
    static QFont tokenFont() { return TextStyles::system(12); }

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
    double tokenCell_ = UsageRowContent::kCellWidth;
};

// The card takes the content's default title, symbol and tint, which rebuild never changes.
// start() comes last because rebuild dereferences tile_ and rows_.
UsageTile::UsageTile(AppModel& model, QWidget* parent) : ModelTile(model, parent) {
    setObjectName(QStringLiteral("usageTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tile_ = new Tile(qt(content_.title), content_.symbol, adaptiveColor(content_.tint), this);
    tile_->setObjectName(QStringLiteral("usageTileCard"));
    layout->addWidget(tile_);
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
    const std::vector<Quota> quotas = model_.quotas();
    UsageTileContent next =
        UsageTileContent::build({model_.usage(), quotas, model_.trackClaude(), model_.trackCodex(),
                                 model_.trackGemini(), model_.scanning(), model_.now()});
    // The whole content is compared by its defaulted equality, so a change in any row, text,
    // tooltip or height leads to a rebuild. Otherwise nothing is touched and false reports no
    // change.
    if (rows_ != nullptr && next == content_) {
        return false;
    }
    content_ = std::move(next);
    tile_->setToolTip(tiles::wrappedToolTip(content_.tooltip));
    tile_->setAccessibleName(qt(content_.accessibleName));
    setAccessibleName(qt(content_.accessibleName));
    // rows_->rebuild reshapes the runs and resizes the rows; update() then schedules a repaint,
    // which draws anew because the revision changed.
    rows_->rebuild(content_);
    rows_->update();
    return true;
}

} // namespace orlavo
