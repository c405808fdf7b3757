/*
 * Checks the Privacy tab's form data: a section with no header holding one statement, then a
 * "Reset" section with three reset rows, and how the shelf-empty flag affects the last of them.
 * test::headers and test::rowsOf read the form's section headers and its rows of a single kind, in
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/FormRows.h"
#include "settings/PrivacyTabContent.h"

namespace orlavo {
namespace {

TEST(PrivacyTab, StatementThenThreeResets) {
    const SettingsForm form = PrivacyTab::content(false);
    // The statement's section has an empty header, while the resets sit under "Reset".
    EXPECT_EQ(test::headers(form), (std::vector<std::string>{"", "Reset"}));
    const auto statements = test::rowsOf<PrivacyStatementRow>(form);
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0].symbol, "lock.shield.fill");
    EXPECT_EQ(statements[0].headline, "Your workspace stays on this computer.");
    // Only the start and end of the paragraph are pinned, so the wording in between can change
    // without breaking the test.
    EXPECT_TRUE(statements[0].paragraph.starts_with("Preferences, the current timer, shelf bookmarks,"));
    EXPECT_TRUE(statements[0].paragraph.ends_with("Calendar access is optional."));

    // Each expected row is compared as a whole and in order, including its trailing enabled flag.
    const std::vector<ResetRow> expected = {
        {"Onboarding", "Show again", ResetAction::showOnboarding, true},
        {"Current focus session", "Clear", ResetAction::clearFocusSession, true},
        {"File shelf", "Clear", ResetAction::clearShelf, true},
    };
    EXPECT_EQ(test::rowsOf<ResetRow>(form), expected);
    // Neither section has a footer.
    EXPECT_FALSE(form[0].footer);
    EXPECT_FALSE(form[1].footer);
}

TEST(PrivacyTab, ShelfClearIsOffWhileTheShelfIsEmpty) {
    // true here means the shelf is empty; only the File shelf row is turned off.
    const auto resets = test::rowsOf<ResetRow>(PrivacyTab::content(true));
    ASSERT_EQ(resets.size(), 3u);
    EXPECT_TRUE(resets[0].enabled);
    EXPECT_TRUE(resets[1].enabled);
    EXPECT_FALSE(resets[2].enabled);
}

} // namespace
} // namespace orlavo
