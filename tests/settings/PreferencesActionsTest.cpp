/*
 * Drives PreferencesActions against a real AppModel built by test::ModelHarness. Its fake defaults
 * store counts writes and keeps stored values, and its fake usage source counts scans. LinkRowTest
 * gives each test its own temporary home folder, reads the link state back through the model and
 * builds the row with MonitorsTab::linkRow. The actions change the model at once, but the rescans
 * they start arrive later, so those tests pump events until the scan count rises. The free tests
 * cover switches, resets, budget entry and how a failed save reaches the General tab inputs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "claude/ClaudeLink.h"
#include "core/JsonValue.h"
#include "core/StoredSettings.h"
#include "model/AppModelFakes.h"
#include "settings/FormRows.h"
#include "settings/PreferencesActions.h"
#include "settings/PrivacyTabContent.h"
#include "support/TemporaryFolder.h"

namespace orlavo {
namespace {

using State = ClaudeLink::State;
using test::readFile;
using test::TemporaryFolder;
using test::writeFile;

// This same path appears in the command of the exotic settings file below.
constexpr const char* kExecutable = "/opt/Orlavo/bin/Orlavo";

// The link row against a home folder of its own, through the model the window works on.
class LinkRowTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so the temporary home exists before the harness
    // makes its model.
    LinkRowTest() { harness.make(); }
    ~LinkRowTest() override = default;
    LinkRowTest(const LinkRowTest&) = delete;
    LinkRowTest& operator=(const LinkRowTest&) = delete;

    // A new ClaudeLink on each call, rooted at the temporary home with this executable path.
    ClaudeLink link() const { return ClaudeLink({home.path(), kExecutable, false}); }
    std::filesystem::path settings() const { return home / ".claude/settings.json"; }
    AppModel& model() { return *harness.model; }
    // What the row shows for the state the model holds.
    LinkRow row() { return MonitorsTab::linkRow(model().claudeLink(), model().claudeLinkReason()); }

    TemporaryFolder home;
    test::ModelHarness harness;
};

TEST_F(LinkRowTest, ConnectThenDisconnect) {
    // An existing .claude folder with no settings file is enough for the available state.
    std::filesystem::create_directories(home / ".claude");
    PreferencesActions::refreshLink(model(), link());
    ASSERT_EQ(model().claudeLink(), State::available);
    EXPECT_EQ(row().button, (LinkButton{"Connect", LinkAction::connect}));

    // The scan count before pressing, so the rescan the press starts can be detected.
    const int scans = harness.usage->calls();
    PreferencesActions::pressLink(model(), link(), row().button->action);
    EXPECT_EQ(model().claudeLink(), State::connected);
    EXPECT_EQ(row().button, (LinkButton{"Disconnect", LinkAction::disconnect}));
    const auto document = parseJsonDocument(readFile(settings()));
    ASSERT_TRUE(document);
    // The written command is exactly what statusLineCommand returns for this link.
    EXPECT_EQ((*document)["statusLine"]["command"], link().statusLineCommand());
    // runEventsUntil keeps processing events until the usage fake has been called again.
    EXPECT_TRUE(test::runEventsUntil([&] { return harness.usage->calls() > scans; }));

    const int scansBefore = harness.usage->calls();
    PreferencesActions::pressLink(model(), link(), row().button->action);
    EXPECT_EQ(model().claudeLink(), State::available);
    EXPECT_EQ(row().button->title, "Connect");
    // Disconnecting removes the statusLine key and leaves the file readable as JSON.
    EXPECT_FALSE(parseJsonDocument(readFile(settings()))->contains("statusLine"));
    EXPECT_TRUE(test::runEventsUntil([&] { return harness.usage->calls() > scansBefore; }));
}

TEST_F(LinkRowTest, ForeignStatusLineIsLeftAloneAndOffersNoButton) {
    const std::string foreign = R"({"statusLine":{"type":"command","command":"~/bin/my-line"}})";
    writeFile(settings(), foreign);
    PreferencesActions::refreshLink(model(), link());
    // A status line command that is not this link's puts the link in otherStatusLine with no
    // button.
    EXPECT_EQ(model().claudeLink(), State::otherStatusLine);
    EXPECT_FALSE(row().button);
    // Even a stray press writes nothing.
    PreferencesActions::pressLink(model(), link(), LinkAction::connect);
    EXPECT_EQ(model().claudeLink(), State::otherStatusLine);
    // The file is compared byte for byte, so even a reformatting rewrite would fail.
    EXPECT_EQ(readFile(settings()), foreign);
}

TEST_F(LinkRowTest, NoClaudeFolder) {
    PreferencesActions::refreshLink(model(), link());
    EXPECT_EQ(model().claudeLink(), State::noClaude);
    EXPECT_EQ(row().label.detail, "Claude Code was not found on this computer.");
    EXPECT_FALSE(row().button);
    PreferencesActions::pressLink(model(), link(), LinkAction::connect);
    EXPECT_EQ(model().claudeLink(), State::noClaude);
    // Pressing connect does not create the .claude folder.
    EXPECT_FALSE(std::filesystem::exists(home / ".claude"));
}

TEST_F(LinkRowTest, UnreadableSettingsFileIsNeverRewritten) {
    // The file is cut off mid-value, so it cannot be parsed.
    const std::string broken = R"({"theme": "dark", "statusLine": )";
    writeFile(settings(), broken);
    PreferencesActions::refreshLink(model(), link());
    EXPECT_EQ(model().claudeLink(), State::otherStatusLine);
    EXPECT_EQ(row().label.detail,
              "Orlavo can't read Claude Code's settings file, so it leaves it alone. Limits "
              "stay an estimate.");
    EXPECT_FALSE(row().button);
    // Neither action writes, and no backup file is made beside the settings.
    PreferencesActions::pressLink(model(), link(), LinkAction::connect);
    PreferencesActions::pressLink(model(), link(), LinkAction::disconnect);
    EXPECT_EQ(readFile(settings()), broken);
    EXPECT_FALSE(std::filesystem::exists(home / ".claude/settings.json.orlavo-backup"));
}

TEST_F(LinkRowTest, SettingsWithAValueItCantWriteBackAreLeftAlone) {
    // The command names kExecutable, but the seed integer is too large to keep exactly, so the
    // file is refused.
    const std::string exotic = R"({"statusLine":{"type":"command","command":"'/opt/Orlavo/bin/Orlavo' )"
                               R"(--statusline"},"seed":123456789012345678901234567890})";
    writeFile(settings(), exotic);
    // No refreshLink first: pressLink reads the file itself and records both state and reason in
    // the model.
    PreferencesActions::pressLink(model(), link(), LinkAction::disconnect);
    EXPECT_EQ(model().claudeLink(), State::otherStatusLine);
    EXPECT_EQ(model().claudeLinkReason(), ClaudeLink::Reason::inexact);
    EXPECT_EQ(row().label.detail, "Claude Code's settings file holds a value Orlavo can't write back "
                                  "unchanged, so it leaves it alone.");
    EXPECT_FALSE(row().button);
    EXPECT_EQ(readFile(settings()), exotic);

    // Mended by hand: the reason goes with the next reading.
    writeFile(settings(), "{}");
    PreferencesActions::refreshLink(model(), link());
    // After the hand edit the reading clears the reason and the state is available again.
    EXPECT_EQ(model().claudeLinkReason(), ClaudeLink::Reason::none);
    EXPECT_EQ(row().button->title, "Connect");
}

TEST_F(LinkRowTest, FreshStateShowsAnEditMadeElsewhere) {
    std::filesystem::create_directories(home / ".claude");
    PreferencesActions::refreshLink(model(), link());
    ASSERT_EQ(model().claudeLink(), State::available);
    writeFile(settings(), R"({"statusLine":{"type":"command","command":"'/old/Orlavo' --statusline"}})");
    // Writing the file alone leaves the model unchanged; only refreshLink reads it again.
    EXPECT_EQ(model().claudeLink(), State::available) << "nothing polls";
    PreferencesActions::refreshLink(model(), link());
    // A command naming a different Orlavo path is reported as moved and offers Reconnect.
    EXPECT_EQ(model().claudeLink(), State::moved);
    EXPECT_EQ(row().button, (LinkButton{"Reconnect", LinkAction::connect}));
}

TEST(PreferencesSwitches, EachSwitchWritesItsOwnSetting) {
    test::ModelHarness harness;
    AppModel& model = harness.make();
    using Getter = std::function<bool(const AppModel&)>;
    // Each switch is paired with the AppModel getter it must change.
    const std::pair<SettingSwitch, Getter> cases[] = {
        {SettingSwitch::hoverOpen, &AppModel::hoverOpen},
        {SettingSwitch::fullscreen, &AppModel::fullscreen},
        {SettingSwitch::island, &AppModel::island},
        {SettingSwitch::oledCare, &AppModel::oledCare},
        {SettingSwitch::focusEnabled, &AppModel::focusEnabled},
        {SettingSwitch::trackClaude, &AppModel::trackClaude},
        {SettingSwitch::trackCodex, &AppModel::trackCodex},
        {SettingSwitch::trackGemini, &AppModel::trackGemini},
        {SettingSwitch::meetingsEnabled, &AppModel::meetingsEnabled},
        {SettingSwitch::nowPlayingEnabled, &AppModel::nowPlayingEnabled},
        {SettingSwitch::micIndicator, &AppModel::micIndicator},
        {SettingSwitch::showBattery, &AppModel::showBattery},
        {SettingSwitch::agentsEnabled, &AppModel::agentsEnabled},
    };
    for (const auto& [setting, get] : cases) {
        // Setting both values makes a switch that ignores its argument fail.
        for (bool on : {true, false}) {
            const int writes = harness.defaults->writes;
            PreferencesActions::setSwitch(model, setting, on);
            EXPECT_EQ(get(model), on) << static_cast<int>(setting);
            // Every set must raise the fake store's write count.
            EXPECT_GT(harness.defaults->writes, writes) << "saved through the setter";
        }
    }
    harness.settle();
}

TEST(PreferencesResets, EachResetChangesOnlyItsOwnPart) {
    test::ModelHarness harness;
    AppModel& model = harness.make();
    harness.settle();
    model.setOnboarded(true);
    const int repositions = harness.repositions;
    PreferencesActions::reset(model, ResetAction::showOnboarding, test::at(0));
    EXPECT_FALSE(model.onboarded());
    EXPECT_EQ(std::get<bool>(harness.defaults->values.at("onboarded")), false);
    // Resetting onboarding also raises the harness's reposition count.
    EXPECT_GT(harness.repositions, repositions);

    // A running focus session: cleared to idle, the tick stopped, and the idle clock saved.
    FocusClock running;
    // A 25-minute session started at time 0, scheduled so a timer exists.
    running.start(25 * 60, test::at(0));
    model.setClock(running);
    model.schedule();
    ASSERT_NE(model.timer(), nullptr);
    PreferencesActions::reset(model, ResetAction::clearFocusSession, test::at(90));
    EXPECT_EQ(model.clock(), FocusClock{});
    EXPECT_EQ(model.now(), test::at(90));
    EXPECT_EQ(model.timer(), nullptr);
    // The stored focus bytes equal the JSON of an idle clock.
    EXPECT_EQ(std::get<MemoryDefaults::Data>(harness.defaults->values.at("focus")).bytes,
              FocusClock{}.json());
    // The earlier onboarding reset stays in effect; each reset touches only its own part.
    EXPECT_FALSE(model.onboarded());

    TemporaryFolder folder;
    writeFile(folder / "notes.txt", "hello");
    model.addToShelf({folder / "notes.txt"});
    ASSERT_EQ(model.shelf().size(), 1u);
    // The third ResetRow of the Privacy tab is enabled only while the shelf has items;
    // PrivacyTab::content takes whether the shelf is empty.
    EXPECT_TRUE(test::rowsOf<ResetRow>(PrivacyTab::content(model.shelf().empty())).at(2).enabled);
    PreferencesActions::reset(model, ResetAction::clearShelf, test::at(100));
    EXPECT_TRUE(model.shelf().empty());
    // The stored shelf becomes an empty JSON array.
    EXPECT_EQ(std::get<MemoryDefaults::Data>(harness.defaults->values.at("shelf")).bytes, "[]");
    EXPECT_FALSE(test::rowsOf<ResetRow>(PrivacyTab::content(model.shelf().empty())).at(2).enabled);
    EXPECT_EQ(model.clock(), FocusClock{});
    EXPECT_FALSE(model.onboarded());
}

TEST(PreferencesBudget, EnteredTextStoresTheParsedAmountAtMostABillionOrZero) {
    test::ModelHarness harness;
    AppModel& model = harness.make();
    const QLocale german(QLocale::German, QLocale::Germany);
    // The text is parsed in the given locale, so "12,5" is twelve and a half.
    PreferencesActions::enterBudget(model, "12,5", german);
    EXPECT_EQ(model.budgetUSD(), 12.5);
    PreferencesActions::enterBudget(model, "-20", german);
    EXPECT_EQ(model.budgetUSD(), 0);
    EXPECT_EQ(MonitorsTab::budget(model.budgetUSD(), german).text, "");
    PreferencesActions::enterBudget(model, "inf", QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(model.budgetUSD(), 0);
    EXPECT_EQ(std::get<double>(harness.defaults->values.at("budget")), 0.0);
    // Too much is the most there can be, and the field shows it, not "Off".
    PreferencesActions::enterBudget(model, "1e12", QLocale(QLocale::English, QLocale::UnitedStates));
    // 1e12 is clamped to the setting's maximum, both in the model and in the store.
    EXPECT_EQ(model.budgetUSD(), StoredSettings::budgetUSD.maximum);
    EXPECT_EQ(std::get<double>(harness.defaults->values.at("budget")), StoredSettings::budgetUSD.maximum);
    // The German field shows the maximum grouped with dots rather than empty.
    EXPECT_EQ(MonitorsTab::budget(model.budgetUSD(), german).text, "1.000.000.000");
    harness.settle();
}

TEST(PreferencesGeneral, TheTabLearnsWhenTheSettingsFileStopsAndStartsKeepingChanges) {
    test::ModelHarness harness;
    harness.defaults->failWrites = true;
    AppModel& model = harness.make();
    // Writes fail from the start, yet no problem is reported until a save is attempted.
    EXPECT_EQ(PreferencesActions::generalInputs(model).settingsProblem, std::nullopt);
    model.setHoverOpen(false);
    EXPECT_FALSE(model.saveSettings());
    EXPECT_EQ(PreferencesActions::generalInputs(model).settingsProblem,
              UserDefaults::Problem::Kind::unwritable);
    harness.defaults->failWrites = false;
    // Once writes work again, a successful save clears the problem.
    EXPECT_TRUE(model.saveSettings());
    EXPECT_EQ(PreferencesActions::generalInputs(model).settingsProblem, std::nullopt);
}

} // namespace
} // namespace orlavo
