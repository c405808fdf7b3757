/*
 * Builds the About tab's content from the given title and a version line, where the version comes
 * from the build when it set one.
 */
#include "settings/AboutTabContent.h"

namespace orlavo::AboutTab {

std::optional<std::string> buildVersion() {
#ifdef ORLAVO_VERSION
    const std::string version = ORLAVO_VERSION;
    // An empty build version counts as none, so versionText falls back to its fixed version
    // instead of reading "Version " alone.
    if (!version.empty()) {
        return version;
    }
#endif
    return std::nullopt;
}

std::string versionText(const std::optional<std::string>& version) {
    return "Version " + (version && !version->empty() ? *version : std::string("1.1"));
}

AboutContent content(const std::string& title, const std::optional<std::string>& version) {
    AboutContent about;
    about.title = title;
    about.version = versionText(version);
    return about;
}

} // namespace orlavo::AboutTab
