/*
 * Holds the panel's palette: sRGB colours with clamped opacity, light and dark pairs resolved by
 * appearance, blue gradients, and fills chosen per panel theme. Each named pair is a
 * function-local static, created once. tileFill and barTrack hand back brushes; swatch and the
 * accent gradient run from the rectangle's top edge to its bottom.
 */
#include "panel/controls/Theme.h"

#include <algorithm>

namespace orlavo::Theme {

namespace {

QColor grey(double value) {
    return srgb(value, value, value);
}

} // namespace

QColor srgb(double red, double green, double blue, double opacity) {
    // Only the opacity is clamped; the colour channels go to Qt as given.
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

QColor withOpacity(QColor color, double opacity) {
    // Scales the existing alpha instead of replacing it: primary's 0.85 at 0.1 gives 0.085.
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

AdaptiveColor adaptive(QColor light, QColor dark) {
    return {light, dark};
}

// Each colour is made once on first use and shared for the life of the process.
const AdaptiveColor& blueDeep() {
    static const AdaptiveColor color = adaptive(srgb(0.00, 0.44, 0.89), srgb(0.04, 0.52, 1.00));
    return color;
}

const AdaptiveColor& blue() {
    static const AdaptiveColor color = adaptive(srgb(0.04, 0.52, 1.00), srgb(0.16, 0.59, 1.00));
    return color;
}

const AdaptiveColor& blueSoft() {
    static const AdaptiveColor color = adaptive(srgb(0.49, 0.75, 1.00), srgb(0.14, 0.32, 0.56));
    return color;
}

const AdaptiveColor& haze() {
    static const AdaptiveColor color = adaptive(srgb(0.93, 0.95, 0.98), srgb(0.11, 0.12, 0.15));
    return color;
}

const AdaptiveColor& amber() {
    static const AdaptiveColor color = adaptive(srgb(0.78, 0.58, 0.22), srgb(0.93, 0.74, 0.38));
    return color;
}

QLinearGradient accent(Appearance appearance, const QRectF& rect) {
    // Runs straight down the rectangle's left edge, so the gradient changes only vertically.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, blue().resolve(appearance));
    gradient.setColorAt(1, blueDeep().resolve(appearance));
    return gradient;
}

QConicalGradient ring(Appearance appearance, const QPointF& center) {
    // Starts at the top; the stops are symmetric, so the turning direction doesn't show.
    QConicalGradient gradient(center, 90);
    gradient.setColorAt(0, blue().resolve(appearance));
    gradient.setColorAt(0.5, blueDeep().resolve(appearance));
    gradient.setColorAt(1, blue().resolve(appearance));
    return gradient;
}

const AdaptiveColor& primary() {
    static const AdaptiveColor color = adaptive(srgb(0, 0, 0, 0.85), srgb(1, 1, 1, 0.85));
    return color;
}

const AdaptiveColor& secondary() {
    static const AdaptiveColor color = adaptive(srgb(0, 0, 0, 0.5), srgb(1, 1, 1, 0.55));
    return color;
}

const AdaptiveColor& windowBackground() {
    static const AdaptiveColor color = adaptive(grey(0.925), grey(0.196));
    return color;
}

const AdaptiveColor& material() {
    static const AdaptiveColor color = adaptive(srgb(0.96, 0.96, 0.97, 0.8), srgb(0.16, 0.16, 0.17, 0.8));
    return color;
}

const AdaptiveColor& red() {
    static const AdaptiveColor color = adaptive(srgb(1.0, 0.231, 0.188), srgb(1.0, 0.271, 0.227));
    return color;
}

const AdaptiveColor& orange() {
    static const AdaptiveColor color = adaptive(srgb(1.0, 0.584, 0.0), srgb(1.0, 0.624, 0.039));
    return color;
}

// Midnight and graphite return fixed white overlays whatever the appearance; ocean and daylight
// derive from adaptive colours and so follow it.
QBrush tileFill(PanelTheme theme, Appearance appearance) {
    switch (theme) {
    case PanelTheme::midnight:
        return srgb(1, 1, 1, 0.07);
    case PanelTheme::graphite:
        return srgb(1, 1, 1, 0.06);
    case PanelTheme::ocean:
        return withOpacity(blue().resolve(appearance), 0.10);
    case PanelTheme::daylight:
        return withOpacity(windowBackground().resolve(appearance), 0.45);
    }
    // Reached only for a value outside the four cases.
    return srgb(1, 1, 1, 0.07);
}

QBrush barTrack(PanelTheme theme, Appearance appearance) {
    // On daylight the track is the primary text colour at 10 %, black at 0.085 alpha in light;
    // other themes reuse the tile fill.
    if (theme == PanelTheme::daylight) {
        return withOpacity(primary().resolve(appearance), 0.1);
    }
    return tileFill(theme, appearance);
}

QLinearGradient swatch(PanelTheme theme, Appearance appearance, const QRectF& rect) {
    QColor top;
    QColor bottom;
    switch (theme) {
    case PanelTheme::midnight:
        top = srgb(0, 0, 0);
        bottom = grey(0.15);
        break;
    case PanelTheme::graphite:
        top = grey(0.16);
        bottom = grey(0.28);
        break;
    case PanelTheme::ocean:
        top = srgb(0.03, 0.06, 0.12);
        bottom = blueDeep().resolve(appearance);
        break;
    case PanelTheme::daylight:
        top = haze().resolve(appearance);
        bottom = srgb(1, 1, 1);
        break;
    }
    // Top to bottom along the left edge, like accent.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

} // namespace orlavo::Theme
