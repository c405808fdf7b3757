#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "settings/SettingsRows.h"

namespace orlavo {

// One tab of the settings window; its tag is the value of the model's settingsTab that selects it.
struct PreferencesTab {
    std::string tag;
    std::string title;
    std::string symbol;
    // About is a centred column; the other tabs are grouped forms.
    bool groupedForm = true;

    friend bool operator==(const PreferencesTab&, const PreferencesTab&) = default;
};

namespace Preferences {

inline constexpr double kWidth = 560;
inline constexpr double kHeight = 500;
// The tint of every control in the window.
inline constexpr ColorRole kTint = ColorRole::blueDeep;

// General, Focus, Monitors, Privacy, About.
const std::array<PreferencesTab, 5>& tabs();
// The page the tag selects. A tag that names no tab keeps the page shown, or General when none is.
std::size_t tabIndex(std::string_view tag, std::optional<std::size_t> current);

SettingLabel settingLabel(std::string symbol, std::string title, std::string detail);
Footnote footnote(std::string text);

} // namespace Preferences

} // namespace orlavo
