#pragma once

#include <optional>

#include <QPalette>

#include "core/PanelTheme.h"

namespace orlavo::Palettes {

// Our own light and dark palettes, since the toolkit does not follow the desktop: windows and
// texts in the colours the views' primary, secondary and window background use.
QPalette palette(Appearance appearance);

// The appearance a window draws in: the user's choice where there is one, else the desktop's.
Appearance windowAppearance(std::optional<Appearance> scheme, Appearance system);
// The panel follows that only in the daylight theme; the other themes are always dark.
Appearance panelAppearance(PanelTheme theme, std::optional<Appearance> scheme, Appearance system);

} // namespace orlavo::Palettes
