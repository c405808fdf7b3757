#pragma once

#include <QRectF>

#include "core/Geometry.h"

namespace orlavo::ScreenFrames {

// Our frames have their origin at the bottom left of the main screen with y growing upwards;
// the window system's have theirs at the top left of the desktop with y growing downwards.
// mainScreen is the main screen's geometry in the window system's frames.
QRectF toWindowSystem(const Rect& frame, const QRectF& mainScreen);
Rect fromWindowSystem(const QRectF& geometry, const QRectF& mainScreen);

} // namespace orlavo::ScreenFrames
