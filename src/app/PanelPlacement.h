#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QRect>

#include "core/Geometry.h"

namespace orlavo::PanelPlacement {

// A screen as the window system gives it: its id, its frame and the part of it left free by the
// desktop's panels, in the window system's coordinates.
struct Screen {
    std::string id;
    QRect geometry;
    QRect available;
};

// The first screen whose id is displayID, else the first one (the primary screen); nothing
// without screens.
std::optional<std::size_t> chooseScreen(const std::vector<Screen>& screens, const std::string& displayID);

// The band the desktop's top panel takes on the screen; never lower than 24.
double topBand(const Screen& screen, const QRect& primary);

// The panel's frame: the island hangs from the top edge, centred; the pill floats below the top
// panel. primary is the primary screen's geometry, the origin of the frames the rules work in.
QRect frame(const Screen& screen, const QRect& primary, Size size, bool island);

} // namespace orlavo::PanelPlacement
