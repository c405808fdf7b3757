/*
 * Checks that PanelTheme reads back only its exact stored strings and that allCases lists the four
 * themes in picker order, each with an id equal to its stored string. The ocean case is stored as
 * "forest", so that case name and its stored string differ.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/PanelTheme.h"

using namespace orlavo;

TEST(PanelTheme, StoredStringsReadBackExactly) {
    struct Case {
        const char* stored;
        std::optional<PanelTheme> expected;
    };
    // Matching is exact and case-sensitive, with no trimming of spaces.
    const Case cases[] = {
        {"midnight", PanelTheme::midnight},
        {"graphite", PanelTheme::graphite},
        {"forest", PanelTheme::ocean},
        {"daylight", PanelTheme::daylight},
        // The case name is not a stored string.
        {"ocean", std::nullopt},
        {"Midnight", std::nullopt},
        {"FOREST", std::nullopt},
        {" midnight", std::nullopt},
        {"daylight ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto theme = PanelTheme::fromRawValue(c.stored);
        // Presence is compared first, so a wrong presence or absence fails without either optional
        // being dereferenced.
        EXPECT_EQ(theme.has_value(), c.expected.has_value()) << '"' << c.stored << '"';
        if (theme && c.expected) {
            EXPECT_EQ(*theme, *c.expected) << c.stored;
        }
    }
}

TEST(PanelTheme, CasesInPickerOrderWithTheirStoredStringsAsIds) {
    const std::vector<std::string_view> expected = {"midnight", "graphite", "forest", "daylight"};
    ASSERT_EQ(PanelTheme::allCases.size(), expected.size());
    EXPECT_EQ(PanelTheme::allCases[0], PanelTheme::midnight);
    EXPECT_EQ(PanelTheme::allCases[1], PanelTheme::graphite);
    EXPECT_EQ(PanelTheme::allCases[2], PanelTheme::ocean);
    EXPECT_EQ(PanelTheme::allCases[3], PanelTheme::daylight);
    // Putting themes in an unordered_set needs a std::hash for PanelTheme, and the final size
    // check proves the four cases are distinct.
    std::unordered_set<PanelTheme> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PanelTheme theme = PanelTheme::allCases[i];
        EXPECT_EQ(theme.rawValue(), expected[i]);
        EXPECT_EQ(theme.id(), expected[i]);
        // Reading a case's own stored string must give that same case back.
        EXPECT_EQ(PanelTheme::fromRawValue(theme.rawValue()), theme);
        seen.insert(theme);
    }
    EXPECT_EQ(seen.size(), expected.size());
}
