/*
 * Paints the theme's tile card behind a widget that stretches across the panel at a fixed height.
 * Background and then border are drawn through a CachedDrawing, keyed by widget size, theme and
 * appearance.
 */
#include "panel/cards/CardFrame.h"

#include <QPainter>

#include "panel/controls/Surfaces.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

CardFrame::CardFrame(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardFrame::paintEvent(QPaintEvent*) {
    const ViewContext context = ViewContext::of(this);
    QPainter painter(this);
    // Size, theme shifted 8 bits and appearance shifted 12 bits are folded into one key handed to
    // the cache.
    const size_t key = qHash(QSize(width(), height())) ^ (static_cast<size_t>(context.theme) << 8) ^
                       (static_cast<size_t>(context.appearance) << 12);
    const TileCard card = tileCard(context.theme, radius_);
    card_.paint(painter, QPointF(0, 0), QSizeF(size()), key, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), QSizeF(size()));
        card.paintBackground(p, bounds, context.appearance);
        card.paintBorder(p, bounds, context.appearance);
    });
}

} // namespace orlavo
