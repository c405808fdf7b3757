/*
 * Checks the focus tab's form content. Slider moves store whole minutes held between 1 and 180.
 * The duration row shows the stored value on the thumb and its truncated whole number in the
 * texts. Of the five presets, only one matching that whole number is tinted. The last test checks
 * the three sections of the assembled form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "settings/FocusTabContent.h"
#include "settings/FormRows.h"

namespace orlavo {
namespace {

// Collects the titles of highlighted preset buttons and checks on every button that highlight and
// tint agree.
std::vector<std::string> highlighted(const PresetRow& row) {
    std::vector<std::string> titles;
    for (const PresetButton& button : row.presets) {
        if (button.highlighted) {
            titles.push_back(button.title);
        }
        EXPECT_EQ(button.tint, button.highlighted ? ColorRole::blueDeep : ColorRole::primary) << button.title;
    }
    return titles;
}

TEST(FocusSlider, UserMovesStoreTheNearestWholeMinuteHalvesUp) {
    struct Case {
        double position;
        double stored;
    };
    // Halves round up, so 24.5 gives 25 and 179.5 gives 180. 0.2 rounds to 0 and is then held to
    // 1, and NaN also gives 1.
    const Case cases[] = {
        {24.5, 25},
        {24.49, 24},
        {24.51, 25},
        {1, 1},
        {1.4, 1},
        {179.5, 180},
        {180, 180},
        {90, 90},
        // The slider never goes past its ends; a stray value is held to them.
        {0.2, 1},
        {-5, 1},
        {400, 180},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FocusTab::sliderMoved(c.position), c.stored) << c.position;
    }
}

TEST(FocusSlider, StoredValueShowsExactlyOnTheThumbAndTruncatedInTheTexts) {
    struct Case {
        double minutes;
        std::string whole;
    };
    // The slider keeps the stored value exactly while the figure truncates it, so 59.999 shows 59,
    // not 60.
    const Case cases[] = {{25, "25"}, {24.9, "24"}, {24.49, "24"}, {1, "1"}, {180, "180"}, {59.999, "59"}};
    for (const Case& c : cases) {
        const FocusDurationRow row = FocusTab::duration(c.minutes);
        EXPECT_EQ(row.sliderValue, c.minutes);
        EXPECT_EQ(row.figure, c.whole);
        EXPECT_EQ(row.accessibleValue, c.whole + " minutes");
        EXPECT_EQ(row.accessibleName, "Focus duration");
    }
    const FocusDurationRow row = FocusTab::duration(25);
    EXPECT_EQ(row.minimumText, "1 min");
    EXPECT_EQ(row.maximumText, "3 hr");
    EXPECT_EQ(row.title, "Focus duration");
}

TEST(FocusPresets, AtMostTheMatchingWholeMinuteIsTinted) {
    struct Case {
        double minutes;
        std::vector<std::string> tinted;
    };
    // A preset is tinted only when the truncated minutes equal it: 45.7 gives 45, 59.99 gives 59,
    // which has no preset, and 60.2 gives 60.
    const Case cases[] = {
        {25, {"25"}},
        {26, {}},
        {90, {"90"}},
        {15, {"15"}},
        // A stored fraction highlights the preset of its truncated whole number.
        {45.7, {"45"}},
        {59.99, {}},
        {60.2, {"60"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(highlighted(FocusTab::presets(c.minutes)), c.tinted) << c.minutes;
    }
}

TEST(FocusPresets, TitlesSpokenLabelsAndStoredValues) {
    const PresetRow row = FocusTab::presets(25);
    ASSERT_EQ(row.presets.size(), 5u);
    const double values[] = {15, 25, 45, 60, 90};
    for (std::size_t index = 0; index < 5; ++index) {
        const PresetButton& button = row.presets[index];
        EXPECT_EQ(button.value, values[index]);
        EXPECT_EQ(button.title, std::to_string(static_cast<int>(values[index])));
        EXPECT_EQ(button.accessibleName, button.title + " minutes");
    }
}

TEST(FocusTab, ThreeSectionsWithTheSwitchTheDurationAndThePresets) {
    // The switch is on and the duration is 45 minutes, so the figure shows 45 and the 45 preset is
    // the one tinted.
    const SettingsForm form = FocusTab::content({true, 45});
    EXPECT_EQ(test::headers(form), (std::vector<std::string>{"", "", "Presets"}));
    const auto switches = test::rowsOf<SwitchRow>(form);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].setting, SettingSwitch::focusEnabled);
    EXPECT_TRUE(switches[0].on);
    EXPECT_EQ(switches[0].label.title, "Focus timer in the panel");
    EXPECT_FALSE(form[0].footer);
    // Only the middle section has a footer.
    ASSERT_TRUE(form[1].footer);
    EXPECT_EQ(form[1].footer->text,
              "Changes apply to the next session. Active sessions recover from sleep and "
              "app restarts using their saved deadline.");
    EXPECT_FALSE(form[2].footer);
    EXPECT_EQ(test::rowsOf<FocusDurationRow>(form).at(0).figure, "45");
    EXPECT_EQ(highlighted(test::rowsOf<PresetRow>(form).at(0)), std::vector<std::string>{"45"});
}

} // namespace
} // namespace orlavo
