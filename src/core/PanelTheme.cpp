/*
 * Maps the theme cases to and from the strings kept in settings. fromRawValue searches allCases,
 * so a case left out of that array can never be parsed.
 */
#include "core/PanelTheme.h"

namespace orlavo {

const std::array<PanelTheme, 4> PanelTheme::allCases = {midnight, graphite, ocean, daylight};

std::optional<PanelTheme> PanelTheme::fromRawValue(std::string_view raw) {
    for (const PanelTheme theme : allCases) {
        if (theme.rawValue() == raw) {
            return theme;
        }
    }
    return std::nullopt;
}

std::string_view PanelTheme::rawValue() const {
    switch (value_) {
    case midnight:
        return "midnight";
    case graphite:
        return "graphite";
    case ocean:
        // Saved settings carry this string, so it stays as it is.
        return "forest";
    case daylight:
        return "daylight";
    }
    // This is reached only for a value outside the four cases, such as one cast from an int.
    return "midnight";
}

} // namespace orlavo
