/*
 * Tests Palettes in two ways. A table fixes how windowAppearance and panelAppearance combine the
 * theme, the optional user scheme and the desktop appearance. A second test checks that the light
 * and dark QPalette roles resolve to the shared Theme colours, with strong contrast between text
 * and its ground.
 */
#include <gtest/gtest.h>

#include "panel/controls/Palettes.h"
#include "panel/controls/Theme.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

TEST(Palettes, WindowAndPanelAppearance) {
    using enum Appearance;
    // One expectation per row: the inputs are theme, user scheme (nullopt for none) and desktop
    // appearance, and the last two fields are the expected window and panel appearance.
    struct Row {
        PanelTheme theme;
        std::optional<Appearance> scheme;
        Appearance system;
        Appearance window;
        Appearance panel;
    };
    const Row rows[] = {
        // The user's choice wins; without one the desktop decides.
        {PanelTheme::daylight, std::nullopt, light, light, light},
        {PanelTheme::daylight, std::nullopt, dark, dark, dark},
        {PanelTheme::daylight, light, dark, light, light},
        {PanelTheme::daylight, dark, light, dark, dark},
        // The other themes are dark whatever the setting and the desktop say.
        {PanelTheme::midnight, std::nullopt, light, light, dark},
        {PanelTheme::midnight, light, light, light, dark},
        {PanelTheme::graphite, light, dark, light, dark},
        {PanelTheme::ocean, std::nullopt, light, light, dark},
        {PanelTheme::ocean, dark, dark, dark, dark},
    };
    for (const Row& row : rows) {
        // The trace prints an absent scheme as -1, so a failing row can be told apart from one
        // with a scheme set.
        SCOPED_TRACE(testing::Message() << row.theme.rawValue() << " scheme "
                                        << (row.scheme ? static_cast<int>(*row.scheme) : -1) << " system "
                                        << static_cast<int>(row.system));
        EXPECT_EQ(Palettes::windowAppearance(row.scheme, row.system), row.window);
        EXPECT_EQ(Palettes::panelAppearance(row.theme, row.scheme, row.system), row.panel);
    }
}

TEST(Palettes, LightAndDarkMatchTheSharedColours) {
    // Sets up the shared widget application before any palette or colour is built.
    test::ensureWidgetApplication();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(static_cast<int>(appearance));
        const QPalette palette = Palettes::palette(appearance);
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window),
                  Theme::windowBackground().resolve(appearance));
        EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Window),
                  Theme::windowBackground().resolve(appearance));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::WindowText),
                  Theme::primary().resolve(appearance));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), Theme::primary().resolve(appearance));
        // Disabled text has to differ from active text, so a greyed control shows as such.
        EXPECT_NE(palette.color(QPalette::Disabled, QPalette::Text), Theme::primary().resolve(appearance));
    }
    // QColor lightness runs from 0 to 255: light text has to stay under 64 and dark text over 192,
    // while the bases go the other way, over 200 in light and under 64 in dark.
    const QPalette light = Palettes::palette(Appearance::light);
    const QPalette dark = Palettes::palette(Appearance::dark);
    // Text stands out from its ground in both.
    EXPECT_LT(light.color(QPalette::WindowText).lightness(), 64);
    EXPECT_GT(dark.color(QPalette::WindowText).lightness(), 192);
    EXPECT_GT(light.color(QPalette::Base).lightness(), 200);
    EXPECT_LT(dark.color(QPalette::Base).lightness(), 64);
}
