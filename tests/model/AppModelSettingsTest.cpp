/*
 * Checks how AppModel loads, saves and reports its settings. Loaded values fall back to defaults
 * or are clamped, and loading itself never writes. Every setter writes, announces its field and
 * runs its side effects. Writes are batched behind a single-shot save timer that flushes the
 * store. Read and write failures are reported once on stderr. Each test builds a fresh
 * ModelHarness, calls make() to create the model over an in-memory store or a real
 * SettingsDefaults file, and often calls settle() so startup work finishes. It then drives setters
 * and compares the harness counters: writes, flushes, announcements and repositions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QScreen>
#include <QTimer>

#include "model/AppModelFakes.h"
#include "platform/SettingsDefaults.h"
#include "support/TemporaryFolder.h"

using namespace orlavo;
using namespace orlavo::test;
using Field = AppModel::Field;

// An empty store must yield every default. Since writes stays 0 after settle(), the model never
// seeds the store with its defaults, even after startup work has run.
TEST(AppModelSettings, FreshStoreGivesTheDefaultsWithoutWritingAnything) {
    ModelHarness harness;
    AppModel& model = harness.make();
    harness.settle();
    for (const bool on : {model.hoverOpen(), model.showBattery(), model.trackClaude(), model.trackCodex(),
                          model.trackGemini(), model.island(), model.micIndicator(), model.agentsEnabled()}) {
        EXPECT_TRUE(on);
    }
    for (const bool off :
         {model.fullscreen(), model.onboarded(), model.focusEnabled(), model.meetingsEnabled(),
          model.nowPlayingEnabled(), model.oledCare(), model.expanded(), model.micLive()}) {
        EXPECT_FALSE(off);
    }
    EXPECT_EQ(model.minutes(), 25);
    EXPECT_EQ(model.budgetUSD(), 0);
    EXPECT_EQ(model.displayID(), "automatic");
    EXPECT_EQ(model.appearance(), "system");
    EXPECT_EQ(model.settingsTab(), "general");
    EXPECT_EQ(model.panelTheme(), PanelTheme::midnight);
    EXPECT_TRUE(model.shelf().empty());
    EXPECT_EQ(model.clock(), FocusClock{});
    EXPECT_EQ(model.topBand(), 37);
    EXPECT_EQ(model.notchWidth(), std::nullopt);
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::awake);
    EXPECT_EQ(model.claudeLink(), ClaudeLink::State::available);
    // Both timestamps equal the harness reference time, so the model takes its clock from the
    // harness rather than from the system.
    EXPECT_EQ(model.now(), referenceTime());
    EXPECT_EQ(model.lastInteraction(), referenceTime());
    EXPECT_EQ(harness.defaults->writes, 0);
}

// One stored value per case, read at make(). Booleans accept only stored Booleans, so 1.0 or "yes"
// fall back to the default. Minutes clamp to 1..180, with text and NaN giving 1 (500 gives 180, 0
// gives 1). The budget clamps to 0..1e9, with text, NaN and infinity giving 0. A huge finite 1e308
// clamps to 1e9, while infinity is treated as unreadable. Theme names match case-sensitively.
TEST(AppModelSettings, LoadRulesForStoredValues) {
    using Value = MemoryDefaults::Value;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case holds the key, the stored variant, a predicate over the loaded model, and the
    // message printed when the predicate fails.
    struct Case {
        const char* key;
        Value stored;
        std::function<bool(const AppModel&)> holds;
        const char* expectation;
    };
    // The stored theme name differs from the enum: "forest" loads as ocean, while "ocean" is not a
    // known stored name and falls back to midnight.
    const Case cases[] = {
        {"hover", false, [](const AppModel& m) { return !m.hoverOpen(); }, "stored false stays false"},
        {"island", std::string("yes"), [](const AppModel& m) { return m.island(); },
         "unreadable Boolean: default"},
        {"fullscreen", 1.0, [](const AppModel& m) { return !m.fullscreen(); }, "a number is no Boolean"},
        {"minutes", 0.0, [](const AppModel& m) { return m.minutes() == 1; }, "0 -> 1"},
        {"minutes", 500.0, [](const AppModel& m) { return m.minutes() == 180; }, "500 -> 180"},
        {"minutes", 45.0, [](const AppModel& m) { return m.minutes() == 45; }, "45"},
        {"minutes", std::string("soon"), [](const AppModel& m) { return m.minutes() == 1; }, "text -> 1"},
        {"minutes", nan, [](const AppModel& m) { return m.minutes() == 1; }, "NaN -> 1"},
        {"budget", -20.0, [](const AppModel& m) { return m.budgetUSD() == 0; }, "-20 -> 0"},
        {"budget", 12.5, [](const AppModel& m) { return m.budgetUSD() == 12.5; }, "12.5"},
        {"budget", nan, [](const AppModel& m) { return m.budgetUSD() == 0; }, "NaN -> 0"},
        {"budget", std::string("lots"), [](const AppModel& m) { return m.budgetUSD() == 0; }, "text -> 0"},
        {"budget", std::numeric_limits<double>::infinity(),
         [](const AppModel& m) { return m.budgetUSD() == 0; }, "infinity -> 0"},
        {"budget", 1e308, [](const AppModel& m) { return m.budgetUSD() == 1e9; }, "1e308 -> a billion"},
        {"budget", 1e9 + 0.01, [](const AppModel& m) { return m.budgetUSD() == 1e9; },
         "over a billion -> a billion"},
        {"budget", 1e9, [](const AppModel& m) { return m.budgetUSD() == 1e9; }, "a billion"},
        {"panelTheme", std::string("forest"),
         [](const AppModel& m) { return m.panelTheme() == PanelTheme::ocean; }, "forest -> ocean"},
        {"panelTheme", std::string("ocean"),
         [](const AppModel& m) { return m.panelTheme() == PanelTheme::midnight; }, "ocean -> midnight"},
        {"panelTheme", std::string("Daylight"),
         [](const AppModel& m) { return m.panelTheme() == PanelTheme::midnight; }, "other case -> midnight"},
        {"panelTheme", std::string("graphite"),
         [](const AppModel& m) { return m.panelTheme() == PanelTheme::graphite; }, "graphite"},
        {"display", MemoryDefaults::Data{"HDMI-1"},
         [](const AppModel& m) { return m.displayID() == "automatic"; }, "data is no text"},
        {"appearance", std::string("dark"), [](const AppModel& m) { return m.appearance() == "dark"; },
         "dark"},
        {"agents", false, [](const AppModel& m) { return !m.agentsEnabled(); }, "agents off"},
        {"meetings", true, [](const AppModel& m) { return m.meetingsEnabled(); }, "meetings on"},
    };
    for (const Case& c : cases) {
        // A fresh harness per case, so a value stored for one case never leaks into the next.
        ModelHarness harness;
        harness.defaults->values[c.key] = c.stored;
        const AppModel& model = harness.make();
        EXPECT_TRUE(c.holds(model)) << c.key << ": " << c.expectation;
        // Loading never writes back, not even a clamped value.
        EXPECT_EQ(harness.defaults->writes, 0) << c.key;
    }
}

// A shelf entry that fails to decode and a focus clock that is not JSON both load as empty.
// Neither is overwritten with the empty value.
TEST(AppModelSettings, UnreadableShelfOrClockStartEmptyAndStayStored) {
    ModelHarness harness;
    harness.defaults->values["shelf"] = MemoryDefaults::Data{R"([{"id":"nope","name":"a","bookmark":""}])"};
    harness.defaults->values["focus"] = MemoryDefaults::Data{"{not json"};
    const AppModel& model = harness.make();
    EXPECT_TRUE(model.shelf().empty());
    EXPECT_EQ(model.clock(), FocusClock{});
    EXPECT_EQ(harness.defaults->writes, 0);
    // The undecodable shelf bytes are still exactly as stored after construction.
    EXPECT_EQ(harness.defaults->data("shelf"), R"([{"id":"nope","name":"a","bookmark":""}])");
}

namespace {

// One setter under test: the call to make, the Field it must announce, the store key it must
// write, and whether it must emit reposition.
struct SettingCase {
    const char* name;
    std::function<void(AppModel&)> set;
    Field field;
    const char* key;
    bool repositions;
};

} // namespace

// Each setter is called twice with the value the model already holds. Both calls must announce,
// write and, for layout-affecting settings, reposition, so no setter skips work on an unchanged
// value. Store keys can differ from field names, for example focusEnabled is stored as "focusCard"
// and budgetUSD as "budget".
TEST(AppModelSettings, EverySetterSavesAnnouncesAndRunsItsSideEffectsEvenWhenUnchanged) {
    const SettingCase cases[] = {
        {"hoverOpen", [](AppModel& m) { m.setHoverOpen(true); }, Field::hoverOpen, "hover", false},
        {"fullscreen", [](AppModel& m) { m.setFullscreen(false); }, Field::fullscreen, "fullscreen", true},
        {"displayID", [](AppModel& m) { m.setDisplayID("automatic"); }, Field::displayID, "display", true},
        {"appearance", [](AppModel& m) { m.setAppearance("system"); }, Field::appearance, "appearance", true},
        {"minutes", [](AppModel& m) { m.setMinutes(25); }, Field::minutes, "minutes", false},
        {"onboarded", [](AppModel& m) { m.setOnboarded(false); }, Field::onboarded, "onboarded", true},
        {"focusEnabled", [](AppModel& m) { m.setFocusEnabled(false); }, Field::focusEnabled, "focusCard",
         true},
        {"showBattery", [](AppModel& m) { m.setShowBattery(true); }, Field::showBattery, "showBattery",
         false},
        {"panelTheme", [](AppModel& m) { m.setPanelTheme(PanelTheme::midnight); }, Field::panelTheme,
         "panelTheme", true},
        {"island", [](AppModel& m) { m.setIsland(true); }, Field::island, "island", true},
        {"micIndicator", [](AppModel& m) { m.setMicIndicator(true); }, Field::micIndicator, "micIndicator",
         false},
        {"budgetUSD", [](AppModel& m) { m.setBudgetUSD(0); }, Field::budgetUSD, "budget", false},
        {"oledCare", [](AppModel& m) { m.setOledCare(false); }, Field::oledCare, "oledCare", false},
        {"meetingsEnabled", [](AppModel& m) { m.setMeetingsEnabled(false); }, Field::meetingsEnabled,
         "meetings", true},
        {"nowPlayingEnabled", [](AppModel& m) { m.setNowPlayingEnabled(false); }, Field::nowPlayingEnabled,
         "nowPlaying", true},
        {"agentsEnabled", [](AppModel& m) { m.setAgentsEnabled(true); }, Field::agentsEnabled, "agents",
         true},
    };
    for (const SettingCase& c : cases) {
        ModelHarness harness;
        AppModel& model = harness.make();
        harness.settle();
        // Startup may already have repositioned, so only the change caused by the two calls is
        // compared.
        const int repositionsBefore = harness.repositions;
        c.set(model);
        c.set(model);
        EXPECT_EQ(harness.announcements(c.field), 2) << c.name;
        EXPECT_EQ(harness.defaults->writes, 2) << c.name;
        EXPECT_TRUE(harness.defaults->contains(c.key)) << c.name;
        EXPECT_EQ(harness.repositions - repositionsBefore, c.repositions ? 2 : 0) << c.name;
    }
}

// Write-side forms. The ocean theme is stored as the text "forest", mirroring the load mapping.
// Minutes 500 and budget -3 are stored as given, because clamping happens only when loading.
TEST(AppModelSettings, StoredFormOfEachKind) {
    ModelHarness harness;
    AppModel& model = harness.make();
    model.setPanelTheme(PanelTheme::ocean);
    model.setMinutes(500);
    model.setBudgetUSD(-3);
    model.setHoverOpen(false);
    model.setDisplayID("DP-2");
    EXPECT_EQ(harness.defaults->text("panelTheme"), "forest");
    // No clamp on write.
    EXPECT_EQ(harness.defaults->number("minutes"), 500);
    EXPECT_EQ(harness.defaults->number("budget"), -3);
    EXPECT_EQ(harness.defaults->boolean("hover"), false);
    EXPECT_EQ(harness.defaults->text("display"), "DP-2");
}

// Each of the three track setters starts a new usage scan: scanning() turns true at once and the
// call count rises by exactly one per setter.
TEST(AppModelSettings, TrackSettersRescanUsage) {
    ModelHarness harness;
    AppModel& model = harness.make();
    harness.settle();
    const int scans = harness.usage->calls();
    model.setTrackCodex(true);
    EXPECT_TRUE(model.scanning());
    // Letting each scan finish before the next setter keeps the three scans separate, so the count
    // is scans + 3.
    harness.settle();
    model.setTrackGemini(false);
    harness.settle();
    model.setTrackClaude(true);
    harness.settle();
    EXPECT_EQ(harness.usage->calls(), scans + 3);
    EXPECT_EQ(harness.repositions, 4);
}

// Monitor setters do not compare with the current state. true, true, false gives two meeting
// starts and one stop. Each of the five calls repositions, with none coming from construction
// because settle() is not run.
TEST(AppModelSettings, MonitorSettingsStartAndStopTheirMonitorsEveryTime) {
    ModelHarness harness;
    AppModel& model = harness.make();
    EXPECT_EQ(harness.monitors->meetingStarts, 0);
    EXPECT_EQ(harness.monitors->nowPlayingStarts, 0);
    model.setMeetingsEnabled(true);
    model.setMeetingsEnabled(true);
    model.setMeetingsEnabled(false);
    EXPECT_EQ(harness.monitors->meetingStarts, 2);
    EXPECT_EQ(harness.monitors->meetingStops, 1);
    model.setNowPlayingEnabled(true);
    model.setNowPlayingEnabled(false);
    EXPECT_EQ(harness.monitors->nowPlayingStarts, 1);
    EXPECT_EQ(harness.monitors->nowPlayingStops, 1);
    EXPECT_EQ(harness.repositions, 5);
}

// Stored true values start each monitor once during make(). The calendar authorization set on the
// monitor fake is what calendarStatus() reports.
TEST(AppModelSettings, StoredMonitorSettingsStartTheirMonitorsAtCreation) {
    ModelHarness harness;
    harness.defaults->values["meetings"] = true;
    harness.defaults->values["nowPlaying"] = true;
    harness.monitors->calendarStatus = CalendarAuthorization::denied;
    const AppModel& model = harness.make();
    EXPECT_EQ(harness.monitors->meetingStarts, 1);
    EXPECT_EQ(harness.monitors->nowPlayingStarts, 1);
    EXPECT_EQ(model.calendarStatus(), CalendarAuthorization::denied);
}

// Switching agents off empties the list immediately, without waiting for a scan. Switching them
// back on triggers exactly one scan, which refills the two sample agents.
TEST(AppModelSettings, AgentsSwitchedOffEmptyAtOnceAndOnRescan) {
    ModelHarness harness;
    harness.agents->fallback = AppModel::sampleAgents(referenceTime());
    AppModel& model = harness.make();
    ASSERT_TRUE(runEventsUntil([&] { return model.agents().size() == 2; }));
    model.setAgentsEnabled(false);
    EXPECT_TRUE(model.agents().empty());
    const int scans = harness.agents->calls();
    model.setAgentsEnabled(true);
    ASSERT_TRUE(runEventsUntil([&] { return model.agents().size() == 2; }));
    EXPECT_EQ(harness.agents->calls(), scans + 1);
}

// A care tick at at(700) drops the level to rest. Setting oledCare to true, though it is already
// true, wakes the care back to awake and stamps lastInteraction with the harness clock.
TEST(AppModelSettings, OledCareSetterWakesTheCare) {
    ModelHarness harness;
    harness.defaults->values["oledCare"] = true;
    AppModel& model = harness.make();
    harness.current = at(700);
    model.careTickFired();
    ASSERT_EQ(model.careLevel(), OLEDCare::Level::rest);
    model.setOledCare(true);
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::awake);
    EXPECT_EQ(model.lastInteraction(), at(700));
}

// Only "dark" gives the dark scheme and "system" gives none. Any other text, including "Dark" and
// the empty string, gives light. id() maps a null screen, or one with an empty name, to "unknown".
TEST(AppModelSettings, SchemeTitleAndScreenIds) {
    ModelHarness harness;
    AppModel& model = harness.make();
    struct Case {
        const char* appearance;
        std::optional<Appearance> scheme;
    };
    for (const Case& c :
         {Case{"system", std::nullopt}, Case{"dark", Appearance::dark}, Case{"light", Appearance::light},
          Case{"Dark", Appearance::light}, Case{"", Appearance::light}}) {
        model.setAppearance(c.appearance);
        EXPECT_EQ(model.scheme(), c.scheme) << '"' << c.appearance << '"';
    }
    EXPECT_EQ(model.title(), "Orlavo");
    EXPECT_EQ(AppModel::id(nullptr), "unknown");
    ASSERT_FALSE(model.screens().isEmpty());
    QScreen* screen = model.screens().first();
    EXPECT_EQ(AppModel::id(screen), screen->name().isEmpty() ? "unknown" : screen->name().toStdString());
}

// Round trip through a real INI file. The first model is never explicitly saved, yet the file
// holds every changed key once its harness is destroyed. The shelf is stored as a quoted
// @ByteArray holding JSON.
TEST(AppModelSettings, SettingsFileKeepsEveryKeyUnderItsNameAndIsNotRewrittenByLoading) {
    TemporaryFolder folder;
    const auto path = folder / "Orlavo.ini";
    const QString file = QString::fromStdString(path.string());
    // A real file is needed because addToShelf only adds paths that exist.
    writeFile(folder / "notes.txt", "a");
    {
        ModelHarness harness;
        harness.useStore(std::make_unique<SettingsDefaults>(file));
        AppModel& model = harness.make();
        model.setPanelTheme(PanelTheme::ocean);
        model.setHoverOpen(false);
        model.setMinutes(45);
        model.setDisplayID("HDMI-1");
        model.setBudgetUSD(12.5);
        model.addToShelf({folder / "notes.txt"});
    }
    const std::string contents = readFile(path);
    for (const char* line : {"panelTheme=forest", "hover=false", "minutes=45", "display=HDMI-1",
                             "budget=12.5", R"(shelf="@ByteArray([{\"bookmark\":)"}) {
        EXPECT_NE(contents.find(line), std::string::npos) << line << " in\n" << contents;
    }
    {
        ModelHarness harness;
        harness.useStore(std::make_unique<SettingsDefaults>(file));
        const AppModel& model = harness.make();
        harness.settle();
        EXPECT_EQ(model.panelTheme(), PanelTheme::ocean);
        EXPECT_FALSE(model.hoverOpen());
        EXPECT_EQ(model.minutes(), 45);
        EXPECT_EQ(model.displayID(), "HDMI-1");
        EXPECT_EQ(model.budgetUSD(), 12.5);
        ASSERT_EQ(model.shelf().size(), 1U);
        EXPECT_EQ(model.shelf()[0].name, "notes.txt");
    }
    // Loading the file, reading every value and destroying the second model leave the file
    // byte-for-byte unchanged.
    EXPECT_EQ(readFile(path), contents);
}

// Every setting away from its default, as Orlavo writes it: users' files hold exactly these lines,
// and must load the same.
TEST(AppModelSettings, EverySettingKeepsItsKeyAndStoredFormByteForByte) {
    // The expected file lists every key sorted alphabetically under [General], one per line. The
    // setters below run in a different order, so the writer must produce this order itself.
    const std::string file = "[General]\n"
                             "agents=false\n"
                             "appearance=dark\n"
                             "budget=12.5\n"
                             "display=HDMI-1\n"
                             "focusCard=true\n"
                             "fullscreen=true\n"
                             "hover=false\n"
                             "island=false\n"
                             "meetings=true\n"
                             "micIndicator=false\n"
                             "minutes=45\n"
                             "nowPlaying=true\n"
                             "oledCare=true\n"
                             "onboarded=true\n"
                             "panelTheme=graphite\n"
                             "showBattery=false\n"
                             "trackClaude=false\n"
                             "trackCodex=false\n"
                             "trackGemini=false\n";
    TemporaryFolder folder;
    const auto written = folder / "written.ini";
    {
        ModelHarness harness;
        harness.useStore(std::make_unique<SettingsDefaults>(QString::fromStdString(written.string())));
        AppModel& model = harness.make();
        model.setHoverOpen(false);
        model.setFullscreen(true);
        model.setDisplayID("HDMI-1");
        model.setAppearance("dark");
        model.setMinutes(45);
        model.setOnboarded(true);
        model.setFocusEnabled(true);
        model.setShowBattery(false);
        model.setTrackClaude(false);
        model.setTrackCodex(false);
        model.setTrackGemini(false);
        model.setPanelTheme(PanelTheme::graphite);
        model.setIsland(false);
        model.setMeetingsEnabled(true);
        model.setNowPlayingEnabled(true);
        model.setMicIndicator(false);
        model.setAgentsEnabled(false);
        model.setBudgetUSD(12.5);
        model.setOledCare(true);
        // saveSettings() returns true when the flush succeeds.
        EXPECT_TRUE(model.saveSettings());
        harness.settle();
    }
    EXPECT_EQ(readFile(written), file);

    // Second half: a hand-written file with exactly these lines must load every value and stay
    // unchanged afterwards.
    const auto kept = folder / "kept.ini";
    writeFile(kept, file);
    ModelHarness harness;
    harness.useStore(std::make_unique<SettingsDefaults>(QString::fromStdString(kept.string())));
    const AppModel& model = harness.make();
    harness.settle();
    EXPECT_FALSE(model.hoverOpen());
    EXPECT_TRUE(model.fullscreen());
    EXPECT_EQ(model.displayID(), "HDMI-1");
    EXPECT_EQ(model.appearance(), "dark");
    EXPECT_EQ(model.minutes(), 45);
    EXPECT_TRUE(model.onboarded());
    EXPECT_TRUE(model.focusEnabled());
    EXPECT_FALSE(model.showBattery());
    EXPECT_FALSE(model.trackClaude());
    EXPECT_FALSE(model.trackCodex());
    EXPECT_FALSE(model.trackGemini());
    EXPECT_EQ(model.panelTheme(), PanelTheme::graphite);
    EXPECT_FALSE(model.island());
    EXPECT_TRUE(model.meetingsEnabled());
    EXPECT_TRUE(model.nowPlayingEnabled());
    EXPECT_FALSE(model.micIndicator());
    EXPECT_FALSE(model.agentsEnabled());
    EXPECT_EQ(model.budgetUSD(), 12.5);
    EXPECT_TRUE(model.oledCare());
    EXPECT_EQ(readFile(kept), file);
}

// With no receivers, emitting the window signals and a repositioning setter must have no effect.
// Once lambdas are connected, each signal runs its receiver synchronously: "hover" is recorded
// before "after open", and reposition before "after island".
TEST(AppModelSettings, WindowSignalsDoNothingUntilConnected) {
    ModelHarness harness;
    AppModel& model = harness.make();
    // Removes every receiver of reposition, including the one the harness uses to count, so the
    // signal is fully unconnected.
    QObject::disconnect(&model, &AppModel::reposition, nullptr, nullptr);
    emit model.openPanel(true);
    emit model.openSettings();
    emit model.collapsePanel();
    model.setIsland(false);

    // Connected, each reaches its receiver at once, as the call is made.
    std::vector<std::string> calls;
    QObject::connect(&model, &AppModel::openPanel,
                     [&](bool explicitly) { calls.push_back(explicitly ? "click" : "hover"); });
    QObject::connect(&model, &AppModel::openSettings, [&] { calls.push_back("settings"); });
    QObject::connect(&model, &AppModel::collapsePanel, [&] { calls.push_back("collapse"); });
    QObject::connect(&model, &AppModel::reposition, [&] { calls.push_back("reposition"); });
    emit model.openPanel(false);
    calls.push_back("after open");
    emit model.openSettings();
    emit model.collapsePanel();
    model.setIsland(true);
    calls.push_back("after island");
    EXPECT_EQ(calls, (std::vector<std::string>{"hover", "after open", "settings", "collapse", "reposition",
                                               "after island"}));
}

namespace {

// Simulates the timer expiring by invoking its timeout signal by name through Qt's meta-object
// system, so save tests need no real waiting. The assertions stop a test from firing a timer the
// model never created or armed. They return only from this helper, not from the calling test.
void fire(const QTimer* timer) {
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    QMetaObject::invokeMethod(const_cast<QTimer*>(timer), "timeout");
}

// Harness times in milliseconds relative to the reference time. Negative values are used to move
// the clock backwards.
TimePoint atMilliseconds(int milliseconds) {
    return referenceTime() + std::chrono::milliseconds(milliseconds);
}

// Counts occurrences of start that begin a line, meaning at offset 0 or right after a newline. For
// example, two stderr lines each opening with the prefix count 2, while a match in mid-line counts
// 0. The next search begins at at + 1 so the loop always advances.
int lines(const std::string& text, const std::string& start) {
    int count = 0;
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        count += at == 0 || text[at - 1] == '\n' ? 1 : 0;
    }
    return count;
}

} // namespace

// Every change writes to the store immediately, but flushing waits for the single-shot 1000 ms
// timer. 85 changes give 85 writes and no flush until the timer is fired once. Adding 40 files is
// likewise one flush.
TEST(AppModelSaving, ASliderDragOrADropOfFortyFilesIsOneWrite) {
    ModelHarness harness;
    AppModel& model = harness.make();
    harness.settle();
    ASSERT_NE(model.saveTimer(), nullptr);
    EXPECT_FALSE(model.saveTimer()->isActive());

    // The focus slider dragged for about a second: a change every 12 ms.
    for (int step = 0; step < 85; ++step) {
        harness.current = atMilliseconds(step * 12);
        model.setMinutes(25 + step);
    }
    EXPECT_EQ(harness.defaults->writes, 85);
    EXPECT_EQ(harness.defaults->flushes, 0);
    EXPECT_TRUE(model.saveTimer()->isSingleShot());
    EXPECT_EQ(model.saveTimer()->interval(), 1000);
    fire(model.saveTimer());
    EXPECT_EQ(harness.defaults->flushes, 1);
    EXPECT_FALSE(model.saveTimer()->isActive());

    TemporaryFolder folder;
    std::vector<std::filesystem::path> dropped;
    for (int i = 0; i < 40; ++i) {
        dropped.push_back(folder / ("file-" + std::to_string(i) + ".txt"));
        writeFile(dropped.back(), "x");
    }
    model.addToShelf(dropped);
    EXPECT_EQ(model.shelf().size(), 40U);
    EXPECT_EQ(harness.defaults->flushes, 1);
    fire(model.saveTimer());
    EXPECT_EQ(harness.defaults->flushes, 2);

    // Quit writes at once what is unsaved, and nothing when all is written.
    model.setHoverOpen(false);
    EXPECT_TRUE(model.saveSettings());
    EXPECT_EQ(harness.defaults->flushes, 3);
    EXPECT_FALSE(model.saveTimer()->isActive());
    EXPECT_TRUE(model.saveSettings());
    EXPECT_EQ(harness.defaults->flushes, 3);
}

// Changes every 200 ms would keep re-arming a plain 1000 ms timer forever, so the model shortens
// the interval to hit 5 s after the first unsaved change. At t=4800 the interval becomes 200, so
// the write is due at 5000. The change made at 5000 then opens the next window, which ends at
// 10000.
TEST(AppModelSaving, ContinuousChangesAreStillWrittenEveryFiveSeconds) {
    ModelHarness harness;
    AppModel& model = harness.make();
    harness.settle();
    // A change every 200 ms for 20 s on the test's clock; the timer fires when its time comes.
    std::vector<int> writtenAt;
    std::optional<TimePoint> due;
    for (int now = 0; now <= 20'000; now += 200) {
        harness.current = atMilliseconds(now);
        // Fires once the simulated clock reaches the due time derived from the interval the model
        // last armed.
        if (due && *due <= harness.current) {
            fire(model.saveTimer());
            writtenAt.push_back(now);
        }
        model.setBudgetUSD(now);
        // Recomputed after every change, because each change re-arms the timer with a new
        // interval.
        due = harness.current + std::chrono::milliseconds(model.saveTimer()->interval());
    }
    EXPECT_EQ(writtenAt, (std::vector<int>{5'000, 10'000, 15'000, 20'000}));
    EXPECT_EQ(harness.defaults->flushes, 4);
}

// A backwards jump of an hour leaves the normal 1000 ms interval rather than stretching the wait.
// A forward jump of an hour means the 5 s deadline has passed, so the interval is 0 and the write
// happens on the next timer run.
TEST(AppModelSaving, AJumpOfTheWallClockNeitherHoldsBackNorSkipsTheWrite) {
    ModelHarness harness;
    AppModel& model = harness.make();
    model.setHoverOpen(false);
    harness.current = atMilliseconds(-3'600'000);
    model.setHoverOpen(true);
    EXPECT_EQ(model.saveTimer()->interval(), 1000);
    harness.current = atMilliseconds(3'600'000);
    model.setHoverOpen(false);
    EXPECT_EQ(model.saveTimer()->interval(), 0);
    EXPECT_TRUE(model.saveTimer()->isActive());
}

// A store reporting a read problem at construction sets settingsKept to false and prints exactly
// one line. The line is the problem text with the app's prefix and the suffix "; changes last
// until you quit.". Later changes still update the model and the in-memory store but never arm the
// timer or flush.
TEST(AppModelSaving, ASettingsFileThatCantBeReadIsReportedOnceAndNeverWritten) {
    ModelHarness harness;
    harness.defaults->trouble =
        "can't read the settings file /home/u/.config/Orlavo/Orlavo.ini: it is not UTF-8 text";
    // Capture starts before make() because the report is printed during construction.
    testing::internal::CaptureStderr();
    AppModel& model = harness.make();
    EXPECT_FALSE(model.settingsKept());
    model.setHoverOpen(false);
    // Nothing to wake up for.
    EXPECT_FALSE(model.saveTimer()->isActive());
    EXPECT_FALSE(model.saveSettings());
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(output, "Orlavo: "), 1) << output;
    EXPECT_NE(output.find("Orlavo: can't read the settings file /home/u/.config/Orlavo/Orlavo.ini: it is not "
                          "UTF-8 text; changes last until you quit.\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(harness.defaults->flushes, 0);
    // The change holds for the session.
    EXPECT_FALSE(model.hoverOpen());
    EXPECT_EQ(harness.defaults->boolean("hover"), false);
}

// The first failed flush sets settingsKept false with the unwritable problem, announces it once
// and prints one line. Further changes keep arming the timer and retrying without repeating
// either. A successful flush writes everything pending and restores settingsKept, with a new
// announcement. A later failure counts as new, giving 2 stderr lines and 3 announcements in total.
TEST(AppModelSaving, AFailedWriteIsReportedOnceAndTriedAgainWithTheNextChange) {
    ModelHarness harness;
    harness.defaults->failWrites = true;
    AppModel& model = harness.make();
    harness.settle();
    EXPECT_TRUE(model.settingsKept());
    testing::internal::CaptureStderr();
    model.setMinutes(30);
    fire(model.saveTimer());
    EXPECT_FALSE(model.settingsKept());
    EXPECT_EQ(model.settingsProblem(), UserDefaults::Problem::Kind::unwritable);
    EXPECT_EQ(harness.announcements(Field::settingsKept), 1);
    // Still full: each change tries again, and the line is not repeated.
    model.setMinutes(31);
    EXPECT_TRUE(model.saveTimer()->isActive());
    fire(model.saveTimer());
    // While writes fail, saveSettings() returns false as well.
    EXPECT_FALSE(model.saveSettings());
    EXPECT_EQ(harness.announcements(Field::settingsKept), 1);
    // Space freed: the next change writes everything still unsaved, and the problem goes.
    harness.defaults->failWrites = false;
    model.setHoverOpen(false);
    EXPECT_TRUE(model.saveTimer()->isActive());
    fire(model.saveTimer());
    EXPECT_EQ(harness.defaults->flushes, 1);
    EXPECT_FALSE(harness.defaults->unsaved());
    EXPECT_TRUE(model.settingsKept());
    EXPECT_EQ(harness.announcements(Field::settingsKept), 2);
    // A later failure is a new one, said again.
    harness.defaults->failWrites = true;
    model.setMinutes(32);
    fire(model.saveTimer());
    EXPECT_FALSE(model.settingsKept());
    EXPECT_EQ(harness.announcements(Field::settingsKept), 3);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(output, "Orlavo: "), 2) << output;
    EXPECT_NE(
        output.find("Orlavo: can't write the settings file: no space left on device; changes last until "
                    "you quit.\n"),
        std::string::npos)
        << output;
    // The model keeps the latest value in memory even though it was never flushed.
    EXPECT_EQ(model.minutes(), 32);
}

// After a failed flush nothing is left armed, yet saveSettings() still retries the pending write.
// On success it restores settingsKept, which is the second announcement after the failure.
TEST(AppModelSaving, QuitTriesAFailedWriteAgain) {
    ModelHarness harness;
    harness.defaults->failWrites = true;
    AppModel& model = harness.make();
    harness.settle();
    testing::internal::CaptureStderr();
    model.setIsland(false);
    fire(model.saveTimer());
    EXPECT_FALSE(model.settingsKept());
    harness.defaults->failWrites = false;
    // No change since the failure: quitting alone writes it.
    EXPECT_FALSE(model.saveTimer()->isActive());
    EXPECT_TRUE(model.saveSettings());
    // Only discards the captured failure line, which is checked by the previous test.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(harness.defaults->flushes, 1);
    EXPECT_EQ(harness.defaults->boolean("island"), false);
    EXPECT_TRUE(model.settingsKept());
    EXPECT_EQ(harness.announcements(Field::settingsKept), 2);
}

// With a real file, nothing reaches disk until the timer runs through the event loop. After that
// the file holds the last of the 40 quick changes.
TEST(AppModelSaving, TheSettingsFileIsWrittenWhenTheTimerFiresAndAGarbledOneNever) {
    TemporaryFolder folder;
    const auto path = folder / "Orlavo.ini";
    {
        ModelHarness harness;
        harness.useStore(std::make_unique<SettingsDefaults>(QString::fromStdString(path.string())));
        AppModel& model = harness.make();
        harness.settle();
        for (int minutes = 1; minutes <= 40; ++minutes) {
            model.setMinutes(minutes);
        }
        // The file does not exist yet because changes sit in the store until the timer flushes
        // them.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(runEventsUntil([&] { return readFile(path).find("minutes=40") != std::string::npos; }));
        EXPECT_TRUE(model.settingsKept());
    }

    const std::string garbled = "[General]\nhover=false\nnotes: keep the panel on the left\n";
    writeFile(path, garbled);
    testing::internal::CaptureStderr();
    {
        ModelHarness harness;
        harness.useStore(std::make_unique<SettingsDefaults>(QString::fromStdString(path.string())));
        AppModel& model = harness.make();
        harness.settle();
        EXPECT_FALSE(model.settingsKept());
        // What could be read still counts.
        EXPECT_FALSE(model.hoverOpen());
        model.setIsland(false);
        EXPECT_FALSE(model.saveSettings());
    }
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(path), garbled);
    EXPECT_NE(
        output.find("Orlavo: can't read the settings file " + path.string() +
                    ": line 3 is not a [section], a key=value pair or a ; comment; changes last until you "
                    "quit.\n"),
        std::string::npos)
        << output;
}
