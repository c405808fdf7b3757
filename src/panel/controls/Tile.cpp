/*
 * Builds the titled card widget and paints it. The constructor stacks a fixed spacer the height of
 * the painted header, then the caller's content layout, then a stretch, all inside the tile
 * padding. paintEvent draws the theme's card, the tinted symbol and the capitalised title into a
 * cached drawing keyed on theme, appearance and resolved tint. The header height comes from one
 * function used by both layout and painting, so the reserved room and the painted header always
 * match.
 */
#include "panel/controls/Tile.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace {

constexpr double kTilePadding = 14;
constexpr double kTileSpacing = 8;
constexpr double kHeaderSpacing = 6;
constexpr double kHeaderSymbolSize = 11;

QFont tileTitleFont() {
    QFont font = TextStyles::caption();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

// Computed once per process and kept: the taller of the title font's line height and one fixed
// symbol's height at the header size, rounded up so the int spacer in the constructor never falls
// below the painted height.
double tileHeaderHeight() {
    static const double height =
        std::ceil(std::max(QFontMetricsF(tileTitleFont()).height(),
                           Symbols::size("chart.bar.xaxis", kHeaderSymbolSize, QFont::DemiBold).height()));
    return height;
}

} // namespace

Tile::Tile(const QString& title, std::string symbol, AdaptiveColor tint, QWidget* parent)
    : QWidget(parent), title_(title), symbol_(std::move(symbol)), tint_(std::move(tint)) {
    setAccessibleName(title_);
    auto* column = new QVBoxLayout(this);
    column_ = column;
    const int padding = static_cast<int>(kTilePadding);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(static_cast<int>(kTileSpacing));
    // The header is painted; the layout only keeps its room.
    column->addSpacerItem(
        new QSpacerItem(0, static_cast<int>(tileHeaderHeight()), QSizePolicy::Minimum, QSizePolicy::Fixed));
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(content_);
    // The stretch takes any extra height, so the content stays just under the header when the tile
    // grows.
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Tile::setContentBleed(int left) {
    const int padding = static_cast<int>(kTilePadding);
    // Only the left margin shrinks, clamped to 0...14: a bleed of 5 leaves 9, a bleed of 20 leaves
    // 0, a negative one leaves 14. The header is still painted at the full padding.
    column_->setContentsMargins(padding - std::clamp(left, 0, padding), padding, padding, padding);
}

void Tile::paintEvent(QPaintEvent*) {
    const ViewContext context = ViewContext::of(this);
    const QColor tint = tint_.resolve(context.appearance);
    QPainter painter(this);
    const QSizeF size = QSizeF(this->size());
    // Title and symbol are fixed at construction, so the key needs only what the context and tint
    // can change.
    const size_t key =
        qHashMulti(0, static_cast<int>(context.theme), static_cast<int>(context.appearance), tint.rgba());
    card_.paint(painter, QPointF(0, 0), size, key, [&](QPainter& into) {
        const QRectF bounds(QPointF(0, 0), size);
        tileCard(context.theme, 16).paint(into, bounds, context.appearance);

        const double headerHeight = tileHeaderHeight();
        // The header spans the tile's width less the padding on both sides, at the top padding.
        const QRectF header(kTilePadding, kTilePadding, bounds.width() - 2 * kTilePadding, headerHeight);
        const double symbolWidth = Symbols::size(symbol_, kHeaderSymbolSize, QFont::DemiBold).width();
        Symbols::draw(into, QRectF(header.left(), header.top(), symbolWidth, headerHeight), symbol_,
                      kHeaderSymbolSize, QFont::DemiBold, tint, Qt::AlignLeft | Qt::AlignVCenter);

        const QFont font = tileTitleFont();
        const QRectF titleArea = header.adjusted(symbolWidth + kHeaderSpacing, 0, 0, 0);
        // Clamped at zero because on a narrow tile the symbol and spacing can take more than the
        // header's width.
        const QString shown = QFontMetricsF(font).elidedText(title_.toUpper(), Qt::ElideRight,
                                                             std::max(0.0, titleArea.width()));
        into.setFont(font);
        into.setPen(Theme::secondary().resolve(context.appearance));
        into.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    });
}

} // namespace orlavo
