#pragma once

#include <optional>
#include <string>

#include "panel/controls/ColorRole.h"

namespace orlavo {

// The About tab's centred column: the mark, the title with the tagline, the version badge, and
// the footer at the bottom.
struct AboutContent {
    static constexpr double kSpacing = 14;
    static constexpr double kMarkSize = 84;
    static constexpr double kTitleSize = 26;

    std::string title;
    std::string tagline = "Your AI usage. Right at the top of your screen.";
    std::string version;
    ColorRole versionColor = ColorRole::blueDeep;
    std::string footer = "Made to be quiet, private, and light on your computer.";
    ColorRole footerColor = ColorRole::tertiary;

    friend bool operator==(const AboutContent&, const AboutContent&) = default;
};

namespace AboutTab {

// The version the build was made with; nothing when the build set none.
std::optional<std::string> buildVersion();
// "Version " and the version, "1.1" without one.
std::string versionText(const std::optional<std::string>& version);
AboutContent content(const std::string& title, const std::optional<std::string>& version = buildVersion());

} // namespace AboutTab

} // namespace orlavo
