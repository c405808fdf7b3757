#pragma once

#include <optional>

#include "core/Geometry.h"

namespace orlavo {

// Placement of the panel at the top edge of a screen, in bottom-left, y-up screen coordinates.
namespace PanelGeometry {

// The camera housing's width from the unobscured areas beside it; nothing on a screen without one.
std::optional<double> notchWidth(double screenWidth, const std::optional<Rect>& leftArea,
                                 const std::optional<Rect>& rightArea);

// The menu band at the top of the screen, never lower than 24 points.
double topBandHeight(const Rect& screen, const Rect& visible, double safeTop);

// The island hanging from the screen's top edge.
Rect islandFrame(const Rect& screen, const Rect& visible, Size size);

// The floating panel 8 points below the menu band, kept inside the visible frame.
Rect frame(const Rect& screen, const Rect& visible, double safeTop, Size size);

// The collapsed island: a wing each side of the notch, or the pill's width without one.
double compactIslandWidth(std::optional<double> notch, double wing, double pill);

} // namespace PanelGeometry

} // namespace orlavo
