/*
 * Places the panel and the island at a screen's top edge from plain rectangles and sizes; every
 * function is pure and independent, and notchWidth's optional result has the form
 * compactIslandWidth takes.
 */
#include "core/PanelGeometry.h"

#include <algorithm>

namespace orlavo::PanelGeometry {

std::optional<double> notchWidth(double screenWidth, const std::optional<Rect>& leftArea,
                                 const std::optional<Rect>& rightArea) {
    if (!leftArea || !rightArea) {
        return std::nullopt;
    }
    const double width = screenWidth - leftArea->width - rightArea->width;
    // The negated test also turns away NaN, and zero or negative widths where the side areas cover
    // the screen; for example 1512 − 700 − 700 gives 112.
    if (!(width > 0)) {
        return std::nullopt;
    }
    return width;
}

double topBandHeight(const Rect& screen, const Rect& visible, double safeTop) {
    // The band is the larger of the gap above the visible frame and the safe inset, with 24 as its
    // floor.
    return std::max(screen.maxY() - visible.maxY(), std::max(safeTop, 24.0));
}

Rect islandFrame(const Rect& screen, const Rect& /*visible*/, Size size) {
    const double width = std::min(screen.width, size.width);
    const double height = std::min(screen.height, size.height);
    // The island is centred and flush with the screen's top. It is clamped to the screen, not to
    // the visible frame.
    return {screen.midX() - width / 2, screen.maxY() - height, width, height};
}

Rect frame(const Rect& screen, const Rect& visible, double safeTop, Size size) {
    const double width = std::min(visible.width, size.width);
    const double height = std::min(visible.height, size.height);
    // For example, screen top 982 with safeTop 32 and visible top 957 gives min(950, 957) − 8 =
    // 942.
    const double top = std::min(screen.maxY() - safeTop, visible.maxY()) - 8;
    double x = screen.midX() - width / 2;
    x = std::max(x, visible.minX());
    // This clamp runs last, so it wins when the two clamps disagree.
    x = std::min(x, visible.maxX() - width);
    // The panel never drops below the visible bottom, even if it then overlaps the band.
    const double y = std::max(visible.minY(), top - height);
    return {x, y, width, height};
}

double compactIslandWidth(std::optional<double> notch, double wing, double pill) {
    return notch ? *notch + 2 * wing : pill;
}

} // namespace orlavo::PanelGeometry
