/*
 * Builds the privacy page as data: a section with no header holding the statement, then a "Reset"
 * section of three rows, none with a footer. Only the shelf row depends on the argument.
 */
#include "settings/PrivacyTabContent.h"

namespace orlavo::PrivacyTab {

SettingsForm content(bool shelfEmpty) {
    PrivacyStatementRow statement;
    statement.headline = "Your workspace stays on this computer.";
    statement.paragraph =
        "Preferences, the current timer, shelf bookmarks, and a cache of your AI usage totals "
        "are stored locally. Usage is read from transcripts that Claude Code and Codex already "
        "keep on disk. There are no analytics or clipboard monitoring. Calendar access is "
        "optional.";
    SettingsForm form;
    form.push_back({"", {statement}, std::nullopt});
    form.push_back({"Reset",
                    {ResetRow{"Onboarding", "Show again", ResetAction::showOnboarding, true},
                     ResetRow{"Current focus session", "Clear", ResetAction::clearFocusSession, true},
                     ResetRow{"File shelf", "Clear", ResetAction::clearShelf, !shelfEmpty}},
                    std::nullopt});
    return form;
}

} // namespace orlavo::PrivacyTab
