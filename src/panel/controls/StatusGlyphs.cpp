/*
 * Paints the attention dot and the layered symbol effect from the content types and a phase or
 * fade. The dot is a filled circle with an optional ring scaled by kRingScale, both under the
 * pulse's fade; attentionDotArea gives the square a Pulse repaints. The symbol effect sets each
 * layer's opacity from the phase, or draws the symbol plainly.
 */
#include "panel/controls/StatusGlyphs.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QRadialGradient>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"

namespace orlavo {

void paintAttentionDot(QPainter& painter, const QPointF& center, const AttentionDotContent& content,
                       Appearance appearance, double fade) {
    const double radius = AttentionDotContent::kSize / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The fade multiplies the painter's current opacity, so a faded parent stays faded.
    painter.setOpacity(painter.opacity() * std::clamp(fade, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(content.dot.resolve(appearance));
    painter.drawEllipse(center, radius, radius);
    if (content.ringOpacity > 0) {
        // Ring radius 3.5 * 1.9 = 6.65, stroked 1.5 * 1.9 = 2.85 wide across it.
        const double ring = radius * AttentionDotContent::kRingScale;
        // Multiplies again on top of the fade: fade 0.5 with ring 0.6 draws at 0.3.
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
    // No phase, or a symbol without layers, draws plain DemiBold and all lit.
    if (!phase || layers == 0) {
        Symbols::draw(painter, rect, symbol, pointSize, QFont::DemiBold, color, alignment);
        return;
    }
    Symbols::drawLayers(
        painter, rect, symbol, pointSize, QFont::DemiBold, color,
        [&](int layer) { return SymbolEffectContent::layerOpacity(layer, layers, *phase); }, alignment);
}

} // namespace orlavo
