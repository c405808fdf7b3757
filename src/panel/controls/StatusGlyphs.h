#pragma once

#include <optional>
#include <string_view>

#include <QColor>
#include <QPointF>
#include <QRectF>

#include "core/PanelTheme.h"
#include "panel/controls/StatusGlyphContent.h"

class QPainter;

namespace orlavo {

// The amber dot of a waiting session, centred at `center`; `fade` is the pulse's current opacity.
// Painted by the row that holds it: it is decorative, the row's label says what it means.
void paintAttentionDot(QPainter& painter, const QPointF& center, const AttentionDotContent& content,
                       Appearance appearance, double fade = 1.0);
// The square the dot and its ring take around the centre, for the pulse to repaint.
QRectF attentionDotArea(const QPointF& center);

// A layered symbol with its variable-colour effect at a point of the cycle; still (all lit)
// when `phase` is none.
void paintSymbolEffect(QPainter& painter, const QRectF& rect, std::string_view symbol, double pointSize,
                       const QColor& color, std::optional<double> phase,
                       Qt::Alignment alignment = Qt::AlignCenter);

} // namespace orlavo
