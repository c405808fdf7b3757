#pragma once

#include <string_view>

#include "core/PanelTheme.h"
#include "core/Setting.h"

// Every setting Orlavo keeps in its settings file, each declared once: its key, the value it has
// while nothing readable is stored, and for a number the range it accepts. The keys, and the forms
// stored under them, are what users' files hold: they must never change.
namespace orlavo::StoredSettings {

inline constexpr Setting<bool> hoverOpen{"hover", true};
inline constexpr Setting<bool> fullscreen{"fullscreen", false};
// "automatic" is the primary display; any other text is a screen's id.
inline constexpr Setting<std::string_view> displayID{"display", "automatic"};
// "system", "light" or "dark"; the windows take any other text as light.
inline constexpr Setting<std::string_view> appearance{"appearance", "system"};
// The focus length in minutes, one minute to three hours.
inline constexpr Setting<double> minutes{.key = "minutes", .initial = 25, .minimum = 1, .maximum = 180};
inline constexpr Setting<bool> onboarded{"onboarded", false};
inline constexpr Setting<bool> focusEnabled{"focusCard", false};
inline constexpr Setting<bool> showBattery{"showBattery", true};
inline constexpr Setting<bool> trackClaude{"trackClaude", true};
inline constexpr Setting<bool> trackCodex{"trackCodex", true};
inline constexpr Setting<bool> trackGemini{"trackGemini", true};
// Stored as the theme's text; an unknown text is the initial theme.
inline constexpr Setting<PanelTheme> panelTheme{"panelTheme", PanelTheme::midnight};
inline constexpr Setting<bool> island{"island", true};
inline constexpr Setting<bool> meetingsEnabled{"meetings", false};
inline constexpr Setting<bool> nowPlayingEnabled{"nowPlaying", false};
inline constexpr Setting<bool> micIndicator{"micIndicator", true};
inline constexpr Setting<bool> agentsEnabled{"agents", true};
// The monthly budget in US dollars, 0 for none: at most a billion (a larger one printed hundreds of
// digits across the budget strip), and none for an infinite one.
inline constexpr Setting<double> budgetUSD{.key = "budget",
                                           .initial = 0,
                                           .minimum = 0,
                                           .maximum = 1e9,
                                           .infinity = Setting<double>::Infinity::noNumber};
inline constexpr Setting<bool> oledCare{"oledCare", false};

// Stored as JSON data, read by their own types: empty and idle while unreadable.
inline constexpr std::string_view shelfKey = "shelf";
inline constexpr std::string_view focusClockKey = "focus";

} // namespace orlavo::StoredSettings
