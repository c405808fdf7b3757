/*
 * Checks AboutTab's texts. The version comes from the build and falls back to Version 1.1 when it
 * is missing or empty. The title is passed through as given, next to a fixed tagline, footer and
 * colours.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/AboutTabContent.h"

namespace orlavo {
namespace {

TEST(AboutTab, VersionComesFromTheBuild) {
    // The test is built with the same project version the library was given.
    ASSERT_TRUE(AboutTab::buildVersion());
    // ORLAVO_EXPECTED_VERSION is a string literal, so it joins with "Version " at compile time.
    EXPECT_EQ(*AboutTab::buildVersion(), ORLAVO_EXPECTED_VERSION);
    EXPECT_EQ(AboutTab::content("Orlavo").version, "Version " ORLAVO_EXPECTED_VERSION);
}

TEST(AboutTab, VersionFallsBackWithoutOne) {
    struct Case {
        std::optional<std::string> version;
        std::string text;
    };
    const Case cases[] = {
        {std::nullopt, "Version 1.1"},
        {"", "Version 1.1"},
        {"2.3.0", "Version 2.3.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AboutTab::versionText(c.version), c.text);
    }
}

TEST(AboutTab, TitleVerbatimWithTheLinuxTaglineAndFooter) {
    // The title keeps its markup untouched, and std::nullopt as the version gives the fallback
    // text.
    const AboutContent about = AboutTab::content("Orlavo <b>dev</b>", std::nullopt);
    EXPECT_EQ(about.title, "Orlavo <b>dev</b>");
    EXPECT_EQ(about.tagline, "Your AI usage. Right at the top of your screen.");
    EXPECT_EQ(about.version, "Version 1.1");
    EXPECT_EQ(about.versionColor, ColorRole::blueDeep);
    EXPECT_EQ(about.footer, "Made to be quiet, private, and light on your computer.");
    EXPECT_EQ(about.footerColor, ColorRole::tertiary);
}

} // namespace
} // namespace orlavo
