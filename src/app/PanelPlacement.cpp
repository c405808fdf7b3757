/*
 * Places the panel on a screen picked by id. Screen rectangles from the window system become the
 * frames PanelGeometry works in, with the primary screen's geometry as origin. The placed frame is
 * then turned back into window-system coordinates and rounded to whole pixels.
 */
#include "app/PanelPlacement.h"

#include <cmath>

#include "core/PanelGeometry.h"
#include "platform/ScreenFrames.h"

namespace orlavo::PanelPlacement {

namespace {

// Linux screens have no camera housing, so no safe area at the top.
constexpr double kSafeTop = 0;

// Converts one window-system rectangle into the rules' frames, relative to the primary screen.
Rect ours(const QRect& geometry, const QRect& primary) {
    return ScreenFrames::fromWindowSystem(QRectF(geometry), QRectF(primary));
}

} // namespace

std::optional<std::size_t> chooseScreen(const std::vector<Screen>& screens, const std::string& displayID) {
    if (screens.empty()) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (screens[index].id == displayID) {
            return index;
        }
    }
    // An id that matches no screen falls back to index 0, the first screen in the list.
    return 0;
}

double topBand(const Screen& screen, const QRect& primary) {
    return PanelGeometry::topBandHeight(ours(screen.geometry, primary), ours(screen.available, primary),
                                        kSafeTop);
}

QRect frame(const Screen& screen, const QRect& primary, Size size, bool island) {
    const Rect full = ours(screen.geometry, primary);
    const Rect visible = ours(screen.available, primary);
    // Only the pill's frame takes the top safe area into account.
    const Rect placed = island ? PanelGeometry::islandFrame(full, visible, size)
                               : PanelGeometry::frame(full, visible, kSafeTop, size);
    const QRectF result = ScreenFrames::toWindowSystem(placed, QRectF(primary));
    // Whole pixels, keeping the size asked for where it fits.
    return {static_cast<int>(std::lround(result.x())), static_cast<int>(std::lround(result.y())),
            static_cast<int>(std::lround(result.width())), static_cast<int>(std::lround(result.height()))};
}

} // namespace orlavo::PanelPlacement
