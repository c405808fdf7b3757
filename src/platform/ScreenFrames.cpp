#include "platform/ScreenFrames.h"

namespace orlavo::ScreenFrames {

// Flipping about the main screen's bottom edge is its own inverse.
QRectF toWindowSystem(const Rect& frame, const QRectF& mainScreen) {
    return {mainScreen.x() + frame.x, mainScreen.bottom() - frame.maxY(), frame.width, frame.height};
}

Rect fromWindowSystem(const QRectF& geometry, const QRectF& mainScreen) {
    return {geometry.x() - mainScreen.x(), mainScreen.bottom() - geometry.bottom(), geometry.width(),
            geometry.height()};
}

} // namespace orlavo::ScreenFrames
