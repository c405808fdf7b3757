/*
 * Checks the pure builders behind the General settings tab. GeneralTab::displayChoices turns
 * screen descriptions into tagged, possibly chosen picker choices. ThemePicker::content lays out
 * the template swatches, and GeneralTab::content builds the whole form from a GeneralInputs value.
 * Each test builds its inputs directly and inspects the returned rows, walking sections in order
 * with rowsOf and the header and switch helpers. No model or settings store is involved, so every
 * result depends only on the arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/FormRows.h"
#include "settings/GeneralTabContent.h"

namespace orlavo {
namespace {

using test::rowsOf;

// Collects titles in list order so a whole list can be compared in a single expectation.
std::vector<std::string> titles(const std::vector<Choice>& choices) {
    std::vector<std::string> all;
    for (const Choice& choice : choices) {
        all.push_back(choice.title);
    }
    return all;
}

// Returns the tags of the marked entries in order; an empty result means nothing is marked, and
// two or more would show a builder marking several.
std::vector<std::string> chosenTags(const std::vector<Choice>& choices) {
    std::vector<std::string> chosen;
    for (const Choice& choice : choices) {
        if (choice.chosen) {
            chosen.push_back(choice.tag);
        }
    }
    return chosen;
}

TEST(DisplayList, PrimaryThenOneRowPerScreenTaggedWithItsName) {
    // Each entry is connector name, manufacturer, model. The expected titles fix how these
    // combine: with the model empty the connector name is shown even when a manufacturer is given,
    // otherwise manufacturer and model text are used.
    const std::vector<ScreenDescription> screens = {
        {"eDP-1", "", ""},
        {"DP-2", "Dell Inc.", "DELL U2720Q"},
        {"HDMI-1", "Samsung", "LS27A600"},
        {"DP-3", "Goldstar", ""},
    };
    const std::vector<Choice> choices = GeneralTab::displayChoices(screens, "DP-2");
    // Each screen's title is isolated: it comes from the monitor.
    EXPECT_EQ(titles(choices),
              (std::vector<std::string>{"Primary display", "\u2068eDP-1\u2069", "\u2068DELL U2720Q\u2069",
                                        "\u2068Samsung LS27A600\u2069", "\u2068DP-3\u2069"}));
    // One leading "automatic" entry plus one per screen, so four screens give five choices.
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[0].tag, "automatic");
    EXPECT_EQ(choices[1].tag, "eDP-1");
    EXPECT_EQ(choices[2].tag, "DP-2");
    // Selection compares the stored id with each tag, not with the title.
    EXPECT_EQ(chosenTags(choices), std::vector<std::string>{"DP-2"});
}

TEST(DisplayList, ChosenRowFollowsTheStoredId) {
    const std::vector<ScreenDescription> one = {{"eDP-1", "BOE", "0x0BCA"}};
    struct Case {
        std::string displayID;
        std::vector<std::string> chosen;
    };
    // Only an exact tag match is marked; an unknown or empty id leaves every entry unmarked, the
    // automatic one included.
    const Case cases[] = {
        {"automatic", {"automatic"}},
        {"eDP-1", {"eDP-1"}},
        // A screen that went away: nothing is marked, and the builder writes nothing back.
        {"DP-7", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosenTags(GeneralTab::displayChoices(one, c.displayID)), c.chosen) << c.displayID;
    }
}

TEST(DisplayList, SameNamedScreensKeepTheirOwnTags) {
    const std::vector<ScreenDescription> twins = {{"DP-1", "LG", "27UL500"}, {"DP-2", "LG", "27UL500"}};
    const std::vector<Choice> choices = GeneralTab::displayChoices(twins, "DP-2");
    ASSERT_EQ(choices.size(), 3u);
    // Identical monitors give identical titles, so only the connector-name tags tell them apart
    // and decide which one is chosen.
    EXPECT_EQ(choices[1].title, choices[2].title);
    EXPECT_EQ(choices[1].tag, "DP-1");
    EXPECT_EQ(choices[2].tag, "DP-2");
    EXPECT_EQ(chosenTags(choices), std::vector<std::string>{"DP-2"});
}

TEST(DisplayList, AMonitorNameCannotReorderTheList) {
    // The monitor name starts with a right-to-left override character.
    const std::vector<Choice> choices = GeneralTab::displayChoices({{"DP-1", "", "\u202EEvil 0PD"}}, "DP-1");
    ASSERT_EQ(choices.size(), 2u);
    // The override is dropped and the rest wrapped in the same isolate marks as the other screen
    // titles, so it cannot reorder surrounding text.
    EXPECT_EQ(choices[1].title, "\u2068Evil 0PD\u2069");
    EXPECT_EQ(choices[1].tag, "DP-1");
}

TEST(DisplayList, ScreenWithoutANameIsTaggedUnknown) {
    // A screen with no connector name gets the tag "unknown", so a stored id of "unknown" selects
    // it.
    const std::vector<Choice> choices = GeneralTab::displayChoices({{"", "", ""}}, "unknown");
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1].tag, "unknown");
    EXPECT_TRUE(choices[1].chosen);
}

TEST(ThemePicker, NamesDescriptionsAndSpokenLabelsInPickerOrder) {
    const ThemePickerRow row = ThemePicker::content(PanelTheme::midnight);
    EXPECT_EQ(row.title, "Island template");
    ASSERT_EQ(row.swatches.size(), 4u);
    struct Expected {
        std::string id;
        std::string name;
        std::string description;
    };
    const Expected expected[] = {
        {"midnight", "Midnight", "Pure black. Blends into a dark top panel."},
        {"graphite", "Graphite", "Deep charcoal with a soft sheen."},
        {"forest", "Ocean", "Deep navy, cool and calm."},
        {"daylight", "Daylight", "Frosted glass that follows your appearance."},
    };
    for (std::size_t index = 0; index < 4; ++index) {
        const ThemeSwatch& swatch = row.swatches[index];
        EXPECT_EQ(swatch.id, expected[index].id);
        EXPECT_EQ(swatch.name, expected[index].name);
        EXPECT_EQ(swatch.description, expected[index].description);
        // The spoken label is built as name, then " template, ", then the description.
        EXPECT_EQ(swatch.accessibleName, expected[index].name + " template, " + expected[index].description);
    }
    EXPECT_EQ(row.swatches[0].accessibleName, "Midnight template, Pure black. Blends into a dark top panel.");
}

TEST(ThemePicker, OnlyTheSelectionIsMarkedAndOnlyDaylightHasALightIsland) {
    // Each case in PanelTheme::allCases is tried as the selection, and all swatches are checked
    // against it.
    for (PanelTheme selection : PanelTheme::allCases) {
        const ThemePickerRow row = ThemePicker::content(selection);
        for (const ThemeSwatch& swatch : row.swatches) {
            const bool selected = swatch.theme == selection;
            SCOPED_TRACE(swatch.name + " with " + ThemePicker::name(selection) + " selected");
            EXPECT_EQ(swatch.selected, selected);
            EXPECT_EQ(swatch.semiboldName, selected);
            // The selected swatch has a full blue border of width 2; the others use primary at
            // 0.12 with width 1.
            EXPECT_EQ(swatch.border,
                      selected ? (RoleColor{ColorRole::blue, 1.0}) : (RoleColor{ColorRole::primary, 0.12}));
            EXPECT_EQ(swatch.borderWidth, selected ? 2.0 : 1.0);
            // Only the daylight swatch has a light island, whatever is selected.
            EXPECT_EQ(swatch.lightIsland, swatch.theme == PanelTheme::daylight);
        }
    }
}

TEST(GeneralTab, SectionsRowsAndLinuxWordings) {
    GeneralInputs inputs;
    inputs.hoverOpen = false;
    inputs.fullscreen = true;
    inputs.island = false;
    inputs.oledCare = true;
    inputs.panelTheme = PanelTheme::ocean;
    inputs.appearance = "dark";
    const SettingsForm form = GeneralTab::content(inputs);

    // The second section has an empty header; it carries the placement footer.
    EXPECT_EQ(test::headers(form),
              (std::vector<std::string>{"Panel", "", "Placement", "Display", "Appearance"}));
    EXPECT_EQ(test::switchTitles(form),
              (std::vector<std::string>{"Open on hover", "Show with full-screen apps",
                                        "Attach to the top edge", "OLED care"}));
    // Switch order matches the titles above: hover, full-screen, island, OLED care.
    const auto switches = rowsOf<SwitchRow>(form);
    EXPECT_EQ(switches[0].setting, SettingSwitch::hoverOpen);
    EXPECT_FALSE(switches[0].on);
    EXPECT_TRUE(switches[1].on);
    EXPECT_EQ(switches[2].setting, SettingSwitch::island);
    EXPECT_FALSE(switches[2].on);
    EXPECT_EQ(switches[2].label.symbol, "macbook");
    EXPECT_EQ(switches[2].label.detail,
              "Sit flush with the top edge of the screen. Off keeps a floating pill below the top panel.");
    EXPECT_TRUE(switches[3].on);

    EXPECT_FALSE(form[0].footer);
    EXPECT_EQ(form[1].footer->text,
              "The panel stays below the top panel. If the selected display disconnects, it "
              "moves to the primary display.");
    EXPECT_FALSE(form[2].footer);
    // rfind with position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(form[3].footer->text.rfind("Made for OLED displays and harmless on LCD. ", 0), 0u);
    EXPECT_EQ(
        form[4].footer->text,
        "The template styles the island. The Windows setting applies to Settings and the Daylight template.");

    const auto pickers = rowsOf<ThemePickerRow>(form);
    ASSERT_EQ(pickers.size(), 1u);
    // With the ocean theme in the inputs, the third swatch is the selected one.
    EXPECT_TRUE(pickers[0].swatches[2].selected);
    const auto display = rowsOf<DisplayPickerRow>(form);
    ASSERT_EQ(display.size(), 1u);
    EXPECT_EQ(display[0].label.title, "Display");
    EXPECT_EQ(display[0].label.detail, "Where the panel appears.");
}

TEST(GeneralTab, ASettingsFileThatIsNotKeptIsTheFirstFootnoteSayingWhy) {
    using Kind = UserDefaults::Problem::Kind;
    // Each problem kind has its own first-section footnote.
    const std::pair<Kind, std::string> cases[] = {
        {Kind::unreadable, "Orlavo can't read its settings file, so changes last until you quit."},
        {Kind::unwritable, "Orlavo can't save its settings file, so changes last until you quit."},
    };
    for (const auto& [kind, text] : cases) {
        GeneralInputs inputs;
        inputs.settingsProblem = kind;
        const SettingsForm lost = GeneralTab::content(inputs);
        ASSERT_TRUE(lost[0].footer) << text;
        EXPECT_EQ(lost[0].footer->text, text);
        EXPECT_EQ(lost[0].footer->color, ColorRole::secondary);
        // Everything else stays as it is.
        inputs.settingsProblem.reset();
        SettingsForm kept = GeneralTab::content(inputs);
        EXPECT_FALSE(kept[0].footer);
        // Copying the footer over and comparing whole forms proves the problem changes nothing but
        // that one footnote.
        kept[0].footer = lost[0].footer;
        EXPECT_EQ(kept, lost);
    }
}

TEST(GeneralTab, WindowsSegmentsMarkTheStoredAppearance) {
    struct Case {
        std::string appearance;
        std::vector<std::string> chosen;
    };
    // Matching is case-sensitive: "Dark" marks no segment.
    const Case cases[] = {{"system", {"system"}}, {"light", {"light"}}, {"dark", {"dark"}}, {"Dark", {}}};
    for (const Case& c : cases) {
        const SegmentedRow row = GeneralTab::windowsControl(c.appearance);
        EXPECT_EQ(row.title, "Windows");
        EXPECT_EQ(titles(row.segments), (std::vector<std::string>{"System", "Light", "Dark"}));
        EXPECT_EQ(chosenTags(row.segments), c.chosen) << c.appearance;
    }
}

} // namespace
} // namespace orlavo
