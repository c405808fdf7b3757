/*
 * Holds the settings window's fixed tab list and the small builders for labels and footnotes that
 * the tab content files share. tabIndex maps a tab tag to its position in that list.
 */
#include "settings/PreferencesContent.h"

#include <utility>

namespace orlavo::Preferences {

const std::array<PreferencesTab, 5>& tabs() {
    // The array is built once, on the first call, and each call returns a reference to that same
    // array.
    static const std::array<PreferencesTab, 5> all = {{
        {"general", "General", "slider.horizontal.3", true},
        {"focus", "Focus", "timer", true},
        {"monitors", "Monitors", "gauge.with.dots.needle.33percent", true},
        {"privacy", "Privacy", "hand.raised", true},
        {"about", "About", "info.circle", false},
    }};
    return all;
}

std::size_t tabIndex(std::string_view tag, std::optional<std::size_t> current) {
    const auto& all = tabs();
    for (std::size_t index = 0; index < all.size(); ++index) {
        if (all[index].tag == tag) {
            return index;
        }
    }
    // For an unknown tag the current index is kept while it is in range, otherwise the first tab
    // is used: tabIndex("x", 2) gives 2, and tabIndex("x", 7) gives 0.
    return current && *current < all.size() ? *current : 0;
}

SettingLabel settingLabel(std::string symbol, std::string title, std::string detail) {
    SettingLabel label;
    label.symbol = std::move(symbol);
    label.title = std::move(title);
    label.detail = std::move(detail);
    return label;
}

Footnote footnote(std::string text) {
    return Footnote{std::move(text)};
}

} // namespace orlavo::Preferences
