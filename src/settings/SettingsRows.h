#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/PanelTheme.h"
#include "panel/controls/ColorRole.h"

namespace orlavo {

// The label of a settings row: a symbol in blueDeep, then the title over the detail.
struct SettingLabel {
    static constexpr double kSpacing = 10;
    static constexpr double kSymbolSize = 13;
    static constexpr double kSymbolFrameWidth = 18;
    static constexpr double kTextSpacing = 1;

    std::string symbol;
    std::string title;
    std::string detail;
    ColorRole symbolColor = ColorRole::blueDeep;
    ColorRole detailColor = ColorRole::secondary;

    friend bool operator==(const SettingLabel&, const SettingLabel&) = default;
};

// The footer under a section, in the callout style.
struct Footnote {
    std::string text;
    ColorRole color = ColorRole::secondary;

    friend bool operator==(const Footnote&, const Footnote&) = default;
};

// Which of the model's switches a row writes through.
enum class SettingSwitch {
    hoverOpen,
    fullscreen,
    island,
    oledCare,
    focusEnabled,
    trackClaude,
    trackCodex,
    trackGemini,
    meetingsEnabled,
    nowPlayingEnabled,
    micIndicator,
    showBattery,
    agentsEnabled,
};

struct SwitchRow {
    SettingSwitch setting = SettingSwitch::hoverOpen;
    SettingLabel label;
    bool on = false;

    friend bool operator==(const SwitchRow&, const SwitchRow&) = default;
};

// One entry of a pop-up list or segmented control; choosing it writes its tag.
struct Choice {
    std::string title;
    std::string tag;
    bool chosen = false;

    friend bool operator==(const Choice&, const Choice&) = default;
};

struct DisplayPickerRow {
    SettingLabel label;
    std::vector<Choice> choices;

    friend bool operator==(const DisplayPickerRow&, const DisplayPickerRow&) = default;
};

struct SegmentedRow {
    std::string title;
    std::vector<Choice> segments;

    friend bool operator==(const SegmentedRow&, const SegmentedRow&) = default;
};

// One island template of the theme picker.
struct ThemeSwatch {
    PanelTheme theme = PanelTheme::midnight;
    std::string id;
    std::string name;
    // Also the tooltip.
    std::string description;
    // The name, " template, ", the description.
    std::string accessibleName;
    // Spoken with the selected trait.
    bool selected = false;
    bool semiboldName = false;
    RoleColor border;
    double borderWidth = 1;
    // The miniature island: white at 0.8 on the daylight swatch, black on the others.
    bool lightIsland = false;

    friend bool operator==(const ThemeSwatch&, const ThemeSwatch&) = default;
};

struct ThemePickerRow {
    static constexpr double kSpacing = 10;
    static constexpr double kSwatchSpacing = 12;
    static constexpr double kSwatchWidth = 92;
    static constexpr double kSwatchHeight = 56;
    static constexpr double kSwatchRadius = 10;
    static constexpr double kIslandWidth = 56;
    static constexpr double kIslandHeight = 16;
    static constexpr double kIslandRadius = 8;
    static constexpr double kDotSize = 6;
    static constexpr double kOffset = 20;

    std::string title = "Island template";
    std::vector<ThemeSwatch> swatches;

    friend bool operator==(const ThemePickerRow&, const ThemePickerRow&) = default;
};

// The focus length: the full ring with the whole minutes, the slider and its range texts. The
// slider spans the setting's declared range.
struct FocusDurationRow {
    static constexpr double kFigureSize = 68;
    static constexpr double kRingLineWidth = 5;

    // The whole minutes, in the figure.
    std::string figure;
    std::string title = "Focus duration";
    // Where the thumb sits: the stored value, exactly.
    double sliderValue = 25;
    std::string accessibleName = "Focus duration";
    // The whole minutes and " minutes"; also the value text under the slider.
    std::string accessibleValue;
    std::string minimumText = "1 min";
    std::string maximumText = "3 hr";

    friend bool operator==(const FocusDurationRow&, const FocusDurationRow&) = default;
};

// A one-press value: a focus length or a monthly budget.
struct PresetButton {
    std::string title;
    std::string accessibleName;
    double value = 0;
    bool highlighted = false;
    ColorRole tint = ColorRole::primary;

    friend bool operator==(const PresetButton&, const PresetButton&) = default;
};

struct PresetRow {
    std::vector<PresetButton> presets;

    friend bool operator==(const PresetRow&, const PresetRow&) = default;
};

enum class LinkAction { connect, disconnect };

struct LinkButton {
    std::string title;
    LinkAction action = LinkAction::connect;

    friend bool operator==(const LinkButton&, const LinkButton&) = default;
};

// The Claude Code limits row: what the link state means and the button that changes it, if any.
struct LinkRow {
    SettingLabel label;
    std::optional<LinkButton> button;

    friend bool operator==(const LinkRow&, const LinkRow&) = default;
};

struct LastScanRow {
    std::string title = "Last scan";
    bool spinner = false;
    std::string text;
    std::string button = "Rescan";

    friend bool operator==(const LastScanRow&, const LastScanRow&) = default;
};

// A title with a figure in secondary and monospaced digits.
struct ValueRow {
    std::string title;
    std::string value;

    friend bool operator==(const ValueRow&, const ValueRow&) = default;
};

// Shown only while the calendar can't be read; the button opens the desktop's calendar settings.
struct CalendarAccessRow {
    std::string title = "Calendar access";
    std::string button = "Open Calendar Settings";

    friend bool operator==(const CalendarAccessRow&, const CalendarAccessRow&) = default;
};

struct BudgetRow {
    static constexpr double kFieldWidth = 90;

    std::string title = "Monthly budget";
    // Empty while there is no budget, so the placeholder shows.
    std::string text;
    std::string placeholder = "Off";
    std::string accessibleName = "Monthly AI budget in US dollars";
    std::string unit = "USD";
    std::vector<PresetButton> presets;

    friend bool operator==(const BudgetRow&, const BudgetRow&) = default;
};

struct PrivacyStatementRow {
    static constexpr double kSymbolSize = 28;

    std::string symbol = "lock.shield.fill";
    std::string headline;
    std::string paragraph;

    friend bool operator==(const PrivacyStatementRow&, const PrivacyStatementRow&) = default;
};

enum class ResetAction { showOnboarding, clearFocusSession, clearShelf };

struct ResetRow {
    std::string title;
    std::string button;
    ResetAction action = ResetAction::showOnboarding;
    bool enabled = true;

    friend bool operator==(const ResetRow&, const ResetRow&) = default;
};

using SettingsRow =
    std::variant<SwitchRow, DisplayPickerRow, SegmentedRow, ThemePickerRow, FocusDurationRow, PresetRow,
                 LinkRow, LastScanRow, ValueRow, CalendarAccessRow, BudgetRow, PrivacyStatementRow, ResetRow>;

// One inset group of a grouped form; an empty header means none.
struct SettingsSection {
    std::string header;
    std::vector<SettingsRow> rows;
    std::optional<Footnote> footer;

    friend bool operator==(const SettingsSection&, const SettingsSection&) = default;
};

using SettingsForm = std::vector<SettingsSection>;

} // namespace orlavo
