/*
 * Maps each colour role to the theme's adaptive colour. A role colour resolves by taking that
 * colour in the given appearance and scaling its alpha by the opacity.
 */
#include "panel/controls/ColorRole.h"

namespace orlavo {

const AdaptiveColor& tertiaryColor() {
    static const AdaptiveColor color =
        Theme::adaptive(Theme::srgb(0, 0, 0, 0.26), Theme::srgb(1, 1, 1, 0.25));
    return color;
}

const AdaptiveColor& adaptiveColor(ColorRole role) {
    // A function-local static, so the reference returned for the white role stays valid for every
    // caller.
    static const AdaptiveColor white = Theme::adaptive(Qt::white, Qt::white);
    switch (role) {
    case ColorRole::primary:
        return Theme::primary();
    case ColorRole::secondary:
        return Theme::secondary();
    case ColorRole::tertiary:
        return tertiaryColor();
    case ColorRole::white:
        return white;
    case ColorRole::blue:
        return Theme::blue();
    case ColorRole::blueDeep:
        return Theme::blueDeep();
    case ColorRole::amber:
        return Theme::amber();
    case ColorRole::red:
        return Theme::red();
    case ColorRole::orange:
        return Theme::orange();
    }
    // Reached only by a value outside the listed roles, for example one cast from an integer; such
    // a value falls back to primary.
    return Theme::primary();
}

QColor RoleColor::resolve(Appearance appearance) const {
    return Theme::withOpacity(adaptiveColor(role).resolve(appearance), opacity);
}

} // namespace orlavo
