/*
 * Builds the General settings tab as plain data from a GeneralInputs snapshot, so the form can be
 * rebuilt whenever an input changes. content assembles five sections: Panel, an untitled display
 * section, Placement, Display and Appearance. Qt screens enter through describe, which turns them
 * into ScreenDescription values. displayChoices then titles each one with screenTitle, tags it
 * with its name and puts a "Primary display" choice first. ThemePicker::content and windowsControl
 * build the Appearance rows, and each marks the entry that equals the current value.
 */
#include "settings/GeneralTabContent.h"

#include <QScreen>

#include "core/OutsideText.h"
#include "settings/PreferencesContent.h"

namespace orlavo {

namespace ThemePicker {

// An enumerator left out of the switch falls through to an empty name, and description below works
// the same way.
std::string name(PanelTheme theme) {
    switch (theme) {
    case PanelTheme::midnight:
        return "Midnight";
    case PanelTheme::graphite:
        return "Graphite";
    case PanelTheme::ocean:
        return "Ocean";
    case PanelTheme::daylight:
        return "Daylight";
    }
    return {};
}

std::string description(PanelTheme theme) {
    switch (theme) {
    case PanelTheme::midnight:
        return "Pure black. Blends into a dark top panel.";
    case PanelTheme::graphite:
        return "Deep charcoal with a soft sheen.";
    case PanelTheme::ocean:
        return "Deep navy, cool and calm.";
    case PanelTheme::daylight:
        return "Frosted glass that follows your appearance.";
    }
    return {};
}

// Swatches follow PanelTheme::allCases in order. Only the swatch equal to selection gets a
// semibold name and a full-strength blue border 2 wide; every other swatch has a primary border at
// 0.12 opacity, 1 wide.
ThemePickerRow content(PanelTheme selection) {
    ThemePickerRow row;
    for (PanelTheme theme : PanelTheme::allCases) {
        ThemeSwatch swatch;
        swatch.theme = theme;
        swatch.id = std::string(theme.id());
        swatch.name = name(theme);
        swatch.description = description(theme);
        // For Ocean this reads "Ocean template, Deep navy, cool and calm."
        swatch.accessibleName = swatch.name + " template, " + swatch.description;
        swatch.selected = theme == selection;
        swatch.semiboldName = swatch.selected;
        swatch.border =
            swatch.selected ? RoleColor{ColorRole::blue, 1.0} : RoleColor{ColorRole::primary, 0.12};
        swatch.borderWidth = swatch.selected ? 2 : 1;
        // Only Daylight is flagged; the other three templates are the dark ones described above.
        swatch.lightIsland = theme == PanelTheme::daylight;
        row.swatches.push_back(std::move(swatch));
    }
    return row;
}

} // namespace ThemePicker

namespace GeneralTab {

std::vector<ScreenDescription> describe(const QList<QScreen*>& screens) {
    std::vector<ScreenDescription> described;
    // Null entries are skipped, so the result can be shorter than the list.
    for (const QScreen* screen : screens) {
        if (screen != nullptr) {
            described.push_back(
                {screen->name(), screen->manufacturer().trimmed(), screen->model().trimmed()});
        }
    }
    return described;
}

std::string screenTitle(const ScreenDescription& screen) {
    // Without a model the title falls back to the screen's name, even when a manufacturer is
    // known.
    if (screen.model.isEmpty()) {
        return screen.name.toStdString();
    }
    // Many monitors repeat the maker in the model ("Dell Inc." and "DELL U2720Q").
    const QString maker = screen.manufacturer.section(QLatin1Char(' '), 0, 0);
    // With no manufacturer the first word is empty, so the model stands alone.
    if (maker.isEmpty() || screen.model.startsWith(maker, Qt::CaseInsensitive)) {
        return screen.model.toStdString();
    }
    // Otherwise both are joined, for example "Maker Ltd" and "M27" give "Maker Ltd M27".
    return (screen.manufacturer + QLatin1Char(' ') + screen.model).toStdString();
}

std::vector<Choice> displayChoices(const std::vector<ScreenDescription>& screens,
                                   const std::string& displayID) {
    std::vector<Choice> choices;
    // The setting's initial value stands for the primary display.
    const std::string primary(StoredSettings::displayID.initial);
    // The primary row is chosen when the stored id is still the setting's initial value.
    choices.push_back({"Primary display", primary, displayID == primary});
    for (const ScreenDescription& screen : screens) {
        // The same id the model derives from a screen.
        const std::string tag = screen.name.isEmpty() ? std::string("unknown") : screen.name.toStdString();
        // Names come from the monitor and the X server: isolated like any outside text.
        choices.push_back(
            {OutsideText::isolated(screenTitle(screen), OutsideText::kNameLength), tag, tag == displayID});
    }
    return choices;
}

SegmentedRow windowsControl(const std::string& appearance) {
    SegmentedRow row;
    row.title = "Windows";
    // Each segment carries its title, its tag, and whether that tag equals the stored appearance.
    // An unrecognised appearance selects no segment.
    for (const auto& [title, tag] : {std::pair{"System", "system"}, {"Light", "light"}, {"Dark", "dark"}}) {
        row.segments.push_back({title, tag, appearance == tag});
    }
    return row;
}

std::optional<std::string> settingsNotice(std::optional<UserDefaults::Problem::Kind> problem) {
    // No problem means no notice, so the Panel section is left without a footnote.
    if (!problem) {
        return std::nullopt;
    }
    switch (*problem) {
    case UserDefaults::Problem::Kind::unreadable:
        return "Orlavo can't read its settings file, so changes last until you quit.";
    case UserDefaults::Problem::Kind::unwritable:
        return "Orlavo can't save its settings file, so changes last until you quit.";
    }
    // Reached only for a kind outside the switch, which is treated as no notice.
    return std::nullopt;
}

SettingsForm content(const GeneralInputs& inputs) {
    using Preferences::footnote;
    using Preferences::settingLabel;
    // The notice is computed first because it becomes the Panel section's footnote below.
    const std::optional<std::string> notice = settingsNotice(inputs.settingsProblem);
    SettingsForm form;
    form.push_back({"Panel",
                    {SwitchRow{SettingSwitch::hoverOpen,
                               settingLabel("cursorarrow.motionlines", "Open on hover",
                                            "Expand the panel when the pointer rests on it."),
                               inputs.hoverOpen},
                     SwitchRow{SettingSwitch::fullscreen,
                               settingLabel("rectangle.inset.filled", "Show with full-screen apps",
                                            "Keep the panel available while an app is in full screen."),
                               inputs.fullscreen}},
                    notice ? std::optional(footnote(*notice)) : std::nullopt});
    // This section has no title and carries only the display picker, whose choices come from the
    // described screens and the stored id.
    form.push_back({"",
                    {DisplayPickerRow{settingLabel("display", "Display", "Where the panel appears."),
                                      displayChoices(inputs.screens, inputs.displayID)}},
                    footnote("The panel stays below the top panel. If the selected display disconnects, it "
                             "moves to the primary display.")});
    form.push_back({"Placement",
                    {SwitchRow{SettingSwitch::island,
                               settingLabel("macbook", "Attach to the top edge",
                                            "Sit flush with the top edge of the screen. Off keeps a floating "
                                            "pill below the top panel."),
                               inputs.island}},
                    std::nullopt});
    form.push_back(
        {"Display",
         {SwitchRow{SettingSwitch::oledCare,
                    settingLabel("sun.min", "OLED care",
                                 "Dim the idle island after 2 minutes, rest it after 10, and drift it "
                                 "by a pixel so static glyphs never burn in."),
                    inputs.oledCare}},
         footnote("Made for OLED displays and harmless on LCD. The Midnight template keeps the island "
                  "true black, so dimmed pixels switch off. Hovering, a timer change, or an agent "
                  "needing you wakes it instantly.")});
    // The Appearance section holds two rows, the template swatches and the Windows segments, under
    // one footnote.
    form.push_back(
        {"Appearance",
         {ThemePicker::content(inputs.panelTheme), windowsControl(inputs.appearance)},
         footnote("The template styles the island. The Windows setting applies to Settings and the "
                  "Daylight template.")});
    return form;
}

} // namespace GeneralTab

} // namespace orlavo
