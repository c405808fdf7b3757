#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QString>

#include "core/PanelTheme.h"
#include "core/StoredSettings.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsRows.h"

class QScreen;

namespace orlavo {

// What the display list needs of a screen; the empty texts are the ones Qt doesn't know.
struct ScreenDescription {
    QString name;
    QString manufacturer;
    QString model;

    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

struct GeneralInputs {
    bool hoverOpen = StoredSettings::hoverOpen.initial;
    bool fullscreen = StoredSettings::fullscreen.initial;
    std::string displayID{StoredSettings::displayID.initial};
    std::vector<ScreenDescription> screens;
    bool island = StoredSettings::island.initial;
    bool oledCare = StoredSettings::oledCare.initial;
    PanelTheme panelTheme = StoredSettings::panelTheme.initial;
    std::string appearance{StoredSettings::appearance.initial};
    // Why changes last only for this run, shown as the first footnote; nothing while they are kept.
    std::optional<UserDefaults::Problem::Kind> settingsProblem;
};

namespace ThemePicker {

std::string name(PanelTheme theme);
std::string description(PanelTheme theme);
// Every template in picker order, the selected one marked.
ThemePickerRow content(PanelTheme selection);

} // namespace ThemePicker

namespace GeneralTab {

std::vector<ScreenDescription> describe(const QList<QScreen*>& screens);
// The screen's manufacturer and model when Qt knows the model, else its name.
std::string screenTitle(const ScreenDescription& screen);
// "Primary display", then one row per screen tagged with its id; the row of the stored id is
// chosen, and none when the stored id matches no row.
std::vector<Choice> displayChoices(const std::vector<ScreenDescription>& screens,
                                   const std::string& displayID);
// "System", "Light", "Dark".
SegmentedRow windowsControl(const std::string& appearance);
// The first footnote, when changes last only for this run.
std::optional<std::string> settingsNotice(std::optional<UserDefaults::Problem::Kind> problem);
SettingsForm content(const GeneralInputs& inputs);

} // namespace GeneralTab

} // namespace orlavo
