/*
 * Checks the data behind the preferences window without building any widgets: the tab list's
 * order, titles and icon names, and how a tag together with the page already shown picks a page
 * index. It also checks that label and footnote rows keep their texts and colour roles, and that
 * every row symbol in the built forms has a glyph in the icon font table. Each test calls static
 * functions of Preferences or of a tab's content builder and inspects the plain values they
 * return.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/controls/Symbols.h"
#include "settings/AboutTabContent.h"
#include "settings/FocusTabContent.h"
#include "settings/GeneralTabContent.h"
#include "settings/MonitorsTabContent.h"
#include "settings/PreferencesContent.h"
#include "settings/PrivacyTabContent.h"

namespace orlavo {
namespace {

// Tags are collected in iteration order, so the final comparison checks the order as well as which
// tabs exist. groupedForm must be true for every tab except "about".
TEST(PreferencesTabs, FiveTabsInOrderWithTheirSymbols) {
    std::vector<std::string> tags;
    for (const PreferencesTab& tab : Preferences::tabs()) {
        tags.push_back(tab.tag);
        // An empty glyph means Symbols does not know the name; the streamed symbol shows which one
        // failed.
        EXPECT_FALSE(Symbols::glyph(tab.symbol).isEmpty()) << tab.symbol;
        EXPECT_EQ(tab.groupedForm, tab.tag != "about") << tab.tag;
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"general", "focus", "monitors", "privacy", "about"}));
    // Index 2 is the third tab, which the order check above fixes as "monitors".
    EXPECT_EQ(Preferences::tabs()[2].title, "Monitors");
    EXPECT_EQ(Preferences::tabs()[2].symbol, "gauge.with.dots.needle.33percent");
}

// Each case gives a tag, the page already shown (nullopt on a first open) and the index tabIndex
// must return. For example, "monitor" with page 3 shown gives 3, but "nope" with page 9 gives 0,
// because 9 is past the five tabs.
TEST(PreferencesTabs, TagSelectsItsPageAndAnUnknownTagKeepsTheCurrentOne) {
    struct Case {
        std::string tag;
        std::optional<std::size_t> current;
        std::size_t expected;
    };
    const Case cases[] = {
        {"general", std::nullopt, 0},
        {"focus", 3, 1},
        {"monitors", std::nullopt, 2},
        {"privacy", 0, 3},
        {"about", 1, 4},
        // A mistyped tag from the command line: first open shows General, later ones stay put.
        {"monitor", std::nullopt, 0},
        {"monitor", 3, 3},
        {"", 4, 4},
        // Tags compare exactly.
        {"Monitors", 1, 1},
        {"monitors ", std::nullopt, 0},
        // A stale page number out of range falls back to General.
        {"nope", 9, 0},
    };
    for (const Case& c : cases) {
        // The tag is printed in quotes so that an empty tag or a trailing space shows up in a
        // failure.
        EXPECT_EQ(Preferences::tabIndex(c.tag, c.current), c.expected) << '"' << c.tag << '"';
    }
}

TEST(PreferencesRows, LabelAndFootnoteKeepTheirTextsVerbatimInTheirRoles) {
    // The title holds markup and the detail holds an ampersand; both must come back unchanged, so
    // settingLabel neither escapes nor converts them.
    const SettingLabel label = Preferences::settingLabel("timer", "Focus <b>timer</b>", "Detail & more");
    EXPECT_EQ(label.symbol, "timer");
    EXPECT_EQ(label.title, "Focus <b>timer</b>");
    EXPECT_EQ(label.detail, "Detail & more");
    // The two colour roles are not arguments: settingLabel always sets blueDeep for the symbol and
    // secondary for the detail.
    EXPECT_EQ(label.symbolColor, ColorRole::blueDeep);
    EXPECT_EQ(label.detailColor, ColorRole::secondary);
    const Footnote footer = Preferences::footnote("Changes apply.");
    EXPECT_EQ(footer.text, "Changes apply.");
    EXPECT_EQ(footer.color, ColorRole::secondary);
}

// A symbol the icon font table doesn't know would draw nothing.
TEST(PreferencesRows, EveryRowSymbolHasAGlyph) {
    // Four tabs are built as forms; About is left out, in line with its groupedForm being false.
    std::vector<SettingsForm> forms;
    forms.push_back(GeneralTab::content({}));
    forms.push_back(FocusTab::content({}));
    // The Monitors inputs are filled in rather than defaulted, so this form is built with meetings
    // enabled and calendar access denied.
    MonitorsInputs monitors;
    monitors.meetingsEnabled = true;
    monitors.calendarStatus = CalendarAuthorization::denied;
    forms.push_back(MonitorsTab::content(monitors));
    forms.push_back(PrivacyTab::content(false));
    for (const SettingsForm& form : forms) {
        for (const SettingsSection& section : form) {
            for (const SettingsRow& row : section.rows) {
                std::string symbol;
                // The four row kinds tested here are the ones that carry a symbol; any other
                // alternative of the SettingsRow variant is skipped by the continue.
                if (const auto* toggle = std::get_if<SwitchRow>(&row)) {
                    symbol = toggle->label.symbol;
                } else if (const auto* picker = std::get_if<DisplayPickerRow>(&row)) {
                    symbol = picker->label.symbol;
                } else if (const auto* link = std::get_if<LinkRow>(&row)) {
                    symbol = link->label.symbol;
                } else if (const auto* statement = std::get_if<PrivacyStatementRow>(&row)) {
                    symbol = statement->symbol;
                } else {
                    continue;
                }
                EXPECT_FALSE(Symbols::glyph(symbol).isEmpty()) << symbol;
            }
        }
    }
}

} // namespace
} // namespace orlavo
