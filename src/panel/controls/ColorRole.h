#pragma once

#include <QColor>

#include "core/PanelTheme.h"
#include "panel/controls/Theme.h"

namespace orlavo {

// The colours a view's content names; the widget resolves them in its appearance. Keeping roles
// rather than colours lets the builders be compared in tests without an appearance.
enum class ColorRole {
    primary,
    secondary,
    tertiary,
    white,
    blue,
    blueDeep,
    amber,
    red,
    orange,
};

// A role at an opacity, which multiplies the role's own alpha.
struct RoleColor {
    ColorRole role = ColorRole::primary;
    double opacity = 1.0;

    QColor resolve(Appearance appearance) const;

    friend bool operator==(const RoleColor&, const RoleColor&) = default;
};

const AdaptiveColor& adaptiveColor(ColorRole role);

// The platform's third label style, fainter than secondary.
const AdaptiveColor& tertiaryColor();

} // namespace orlavo
