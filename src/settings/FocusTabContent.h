#pragma once

#include <array>
#include <cstdint>

#include "core/StoredSettings.h"
#include "settings/SettingsRows.h"

namespace orlavo {

struct FocusInputs {
    bool focusEnabled = StoredSettings::focusEnabled.initial;
    double minutes = StoredSettings::minutes.initial;
};

namespace FocusTab {

inline constexpr std::array<double, 5> kPresets = {15, 25, 45, 60, 90};

// The minutes as shown everywhere in the tab: the fraction dropped, limited to the setting's range.
std::int64_t wholeMinutes(double minutes);
// What a move of the slider's thumb stores: the nearest whole minute, halves away from zero.
double sliderMoved(double position);
PresetRow presets(double minutes);
FocusDurationRow duration(double minutes);
SettingsForm content(const FocusInputs& inputs);

} // namespace FocusTab

} // namespace orlavo
