/*
 * Turns the focus settings into the Focus tab's form: a switch section, a duration section with
 * the slider and its figure, and a row of preset buttons. Every shown number goes through
 * wholeMinutes, so the figure, the spoken value and the highlighted preset agree.
 */
#include "settings/FocusTabContent.h"

#include <cmath>
#include <string>

#include "core/StoredSettings.h"
#include "panel/controls/DisplayNumbers.h"
#include "settings/PreferencesContent.h"

namespace orlavo::FocusTab {

namespace {

std::string plainNumber(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

std::int64_t wholeMinutes(double minutes) {
    // The model keeps minutes in range; limiting first keeps a bad value from reaching the cast.
    return static_cast<std::int64_t>(std::trunc(StoredSettings::minutes.accepted(minutes)));
}

// Limits the position before rounding, so a thumb dragged past either end stores a value inside
// the setting's range.
double sliderMoved(double position) {
    return static_cast<double>(DisplayNumbers::whole(StoredSettings::minutes.accepted(position)));
}

PresetRow presets(double minutes) {
    const std::int64_t whole = wholeMinutes(minutes);
    PresetRow row;
    for (double preset : kPresets) {
        const auto value = static_cast<std::int64_t>(preset);
        // Highlighting needs the truncated minutes to equal the preset exactly: 25.7 minutes
        // truncates to 25 and highlights the 25 preset, while 26 highlights none.
        const bool highlighted = whole == value;
        row.presets.push_back({plainNumber(value), plainNumber(value) + " minutes", preset, highlighted,
                               highlighted ? ColorRole::blueDeep : ColorRole::primary});
    }
    return row;
}

FocusDurationRow duration(double minutes) {
    FocusDurationRow row;
    const std::string whole = plainNumber(wholeMinutes(minutes));
    row.figure = whole;
    // The slider gets the stored value with its fraction, so 25.7 puts the thumb at 25.7 while the
    // figure and the spoken value read 25.
    row.sliderValue = minutes;
    row.accessibleValue = whole + " minutes";
    return row;
}

SettingsForm content(const FocusInputs& inputs) {
    SettingsForm form;
    form.push_back(
        {"",
         {SwitchRow{SettingSwitch::focusEnabled,
                    Preferences::settingLabel("timer", "Focus timer in the panel",
                                              "Off by default, so the panel leads with AI usage. A "
                                              "running session always stays visible."),
                    inputs.focusEnabled}},
         std::nullopt});
    form.push_back({"",
                    {duration(inputs.minutes)},
                    Preferences::footnote("Changes apply to the next session. Active sessions recover from "
                                          "sleep and app restarts using their saved deadline.")});
    form.push_back({"Presets", {presets(inputs.minutes)}, std::nullopt});
    return form;
}

} // namespace orlavo::FocusTab
