#pragma once

#include <QBrush>
#include <QColor>
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPointF>
#include <QRectF>

#include "core/PanelTheme.h"

namespace orlavo {

// One colour for each appearance, chosen when it is drawn.
struct AdaptiveColor {
    QColor light;
    QColor dark;

    QColor resolve(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
};

// The palette every panel and settings view shares. Gradients hold the adaptive colours, so they
// follow the appearance they are drawn in too.
namespace Theme {

// From sRGB components in 0...1, with an opacity that multiplies the alpha.
QColor srgb(double red, double green, double blue, double opacity = 1.0);
QColor withOpacity(QColor color, double opacity);
AdaptiveColor adaptive(QColor light, QColor dark);

const AdaptiveColor& blueDeep();
const AdaptiveColor& blue();
const AdaptiveColor& blueSoft();
const AdaptiveColor& haze();
const AdaptiveColor& amber();

// blue at the top to blueDeep at the bottom of the rectangle.
QLinearGradient accent(Appearance appearance, const QRectF& rect);
// blue, blueDeep, blue around the centre, starting at the top and turning clockwise.
QConicalGradient ring(Appearance appearance, const QPointF& center);

// The platform's label styles and window background, as this system renders them.
const AdaptiveColor& primary();
const AdaptiveColor& secondary();
const AdaptiveColor& windowBackground();
// The platform's regular translucent material.
const AdaptiveColor& material();
const AdaptiveColor& red();
const AdaptiveColor& orange();

// The fill of tile and card bodies.
QBrush tileFill(PanelTheme theme, Appearance appearance);
// The track of a limit or budget bar on a card: the card's fill once more, which deepens the dark
// themes' cards; the daylight card is nearly the colour of the surface it lies on, so its track is
// the primary style at the opacity of the usage rows' track.
QBrush barTrack(PanelTheme theme, Appearance appearance);
// The theme picker's preview: top colour to bottom colour over the rectangle.
QLinearGradient swatch(PanelTheme theme, Appearance appearance, const QRectF& rect);

} // namespace Theme

} // namespace orlavo
