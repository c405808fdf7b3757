/*
 * Picks a badge's symbol, glyph size and colour; the second flag is tested first, so it wins when
 * both are set.
 */
#include "panel/controls/ToolBadgeContent.h"

#include "panel/controls/Theme.h"

namespace orlavo {

ToolBadgeContent toolBadge(bool claude, bool gemini) {
    if (gemini) {
        return {"diamond.fill", 8, Theme::srgb(0.29, 0.47, 0.93)};
    }
    if (claude) {
        return {"sparkle", 9, Theme::srgb(0.85, 0.47, 0.34)};
    }
    return {"chevron.left.forwardslash.chevron.right", 7, Theme::srgb(0.06, 0.64, 0.50)};
}

} // namespace orlavo
