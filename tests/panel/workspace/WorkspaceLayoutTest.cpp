/*
 * Tests for the pure layout step: layoutWorkspace turns a WorkspaceInputs value into a
 * WorkspaceLayout, and hoverSteps turns pointer and panel state into a HoverSteps value. Each test
 * starts from default or onboarded inputs, changes only the fields it is about, and compares the
 * result with a table of cases. Each case streams its name or inputs so a failing row can be
 * identified. The shownRows helper joins the visible rows into one string, so a single comparison
 * checks both which rows show and their order.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "panel/workspace/WorkspaceLayout.h"

namespace orlavo {
namespace {

// Starting inputs for the row tests, with both onboarded and expanded set. Without onboarded, the
// column holds only the onboarding row, whatever else is set (see the last row case).
WorkspaceInputs onboardedInputs() {
    WorkspaceInputs in;
    in.onboarded = true;
    in.expanded = true;
    return in;
}

// One row of the form table: the inputs, then the expected form and corner radii. The collapsed
// island's bottom radius follows the band while its top stays square. The pill keeps 20 on both
// edges whatever the band.
struct RadiusCase {
    const char* name;
    bool expanded;
    bool island;
    double topBand;
    PanelForm form;
    double bottom;
    double top;
};

TEST(WorkspaceLayout, FormAndRadiiFollowExpandedIslandAndTopBand) {
    const RadiusCase cases[] = {
        {"island, band 37", false, true, 37, PanelForm::compactIsland, 18, 0},
        {"island, band 24", false, true, 24, PanelForm::compactIsland, 12, 0},
        {"island, band 36", false, true, 36, PanelForm::compactIsland, 18, 0},
        {"island, band 0", false, true, 0, PanelForm::compactIsland, 0, 0},
        {"pill", false, false, 37, PanelForm::compactPill, 20, 20},
        {"pill ignores the band", false, false, 24, PanelForm::compactPill, 20, 20},
        {"expanded island", true, true, 37, PanelForm::expanded, 26, 0},
        {"expanded, island off", true, false, 37, PanelForm::expanded, 26, 26},
    };
    // Each case starts from default inputs, so only expanded, island and topBand vary between
    // rows.
    for (const auto& c : cases) {
        WorkspaceInputs in;
        in.expanded = c.expanded;
        in.island = c.island;
        in.topBand = c.topBand;
        const WorkspaceLayout layout = layoutWorkspace(in);
        EXPECT_EQ(layout.form, c.form) << c.name;
        EXPECT_DOUBLE_EQ(layout.bottomRadius, c.bottom) << c.name;
        EXPECT_DOUBLE_EQ(layout.topRadius, c.top) << c.name;
    }
}

// Only daylight looks at appearance: an explicit scheme wins over the system, and with no scheme
// the system decides. Midnight, graphite and ocean come out dark even with a light scheme or
// system.
TEST(WorkspaceLayout, OnlyDaylightFollowsTheSchemeOrTheSystem) {
    struct Case {
        PanelTheme theme;
        std::optional<Appearance> scheme;
        Appearance system;
        Appearance expected;
    };
    const Case cases[] = {
        {PanelTheme::daylight, std::nullopt, Appearance::light, Appearance::light},
        {PanelTheme::daylight, std::nullopt, Appearance::dark, Appearance::dark},
        {PanelTheme::daylight, Appearance::dark, Appearance::light, Appearance::dark},
        {PanelTheme::daylight, Appearance::light, Appearance::dark, Appearance::light},
        {PanelTheme::midnight, std::nullopt, Appearance::light, Appearance::dark},
        {PanelTheme::graphite, Appearance::light, Appearance::light, Appearance::dark},
        {PanelTheme::ocean, std::nullopt, Appearance::light, Appearance::dark},
    };
    for (const auto& c : cases) {
        WorkspaceInputs in;
        in.theme = c.theme;
        in.scheme = c.scheme;
        in.system = c.system;
        // rawValue names the theme of the failing case in the message.
        EXPECT_EQ(layoutWorkspace(in).appearance, c.expected) << c.theme.rawValue();
    }
}

// The band shows, with height 37 from the default inputs, only when both expanded and island hold.
// Every other combination reports it hidden with height 0.
TEST(WorkspaceLayout, TopBandShowsOnlyInTheExpandedIsland) {
    struct Case {
        bool expanded;
        bool island;
        bool shown;
        double height;
    };
    for (const Case c : {Case{true, true, true, 37}, Case{true, false, false, 0}, Case{false, true, false, 0},
                         Case{false, false, false, 0}}) {
        WorkspaceInputs in;
        in.expanded = c.expanded;
        in.island = c.island;
        const WorkspaceLayout layout = layoutWorkspace(in);
        EXPECT_EQ(layout.topBandShown, c.shown) << c.expanded << c.island;
        EXPECT_DOUBLE_EQ(layout.topBandHeight, c.height) << c.expanded << c.island;
    }
}

// Each flag needs both of its inputs. The mic capsule needs micIndicator and micLive, and the
// battery place needs showBattery and a battery. The case with both inputs off is left out.
TEST(WorkspaceLayout, HeaderShowsTheMicCapsuleAndBatteryOnlyWhenBothHold) {
    struct Case {
        bool indicator;
        bool live;
        bool capsule;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        WorkspaceInputs in;
        in.micIndicator = c.indicator;
        in.micLive = c.live;
        EXPECT_EQ(layoutWorkspace(in).micCapsule, c.capsule) << c.indicator << c.live;
    }
    struct BatteryCase {
        bool show;
        bool present;
        bool place;
    };
    for (const BatteryCase c :
         {BatteryCase{true, true, true}, BatteryCase{true, false, false}, BatteryCase{false, true, false}}) {
        WorkspaceInputs in;
        in.showBattery = c.show;
        in.battery = c.present;
        EXPECT_EQ(layoutWorkspace(in).batteryPlace, c.place) << c.show << c.present;
    }
}

// Which places show, in column order, as one string so a failing row reads at a glance.
std::string shownRows(const WorkspaceLayout& layout) {
    std::string names;
    for (std::size_t i = 0; i < kWorkspaceRowCount; ++i) {
        if (layout.rows[i].shown) {
            // substr(4) drops the "row." prefix that RowCountCoversEveryRow checks for. Each name
            // is followed by a space, so every expected string ends in one.
            names += std::string(rowName(static_cast<WorkspaceRow>(i))).substr(4) + " ";
        }
    }
    return names;
}

// The count of rows covers every row: each place below it has a name of its own, none lies past it.
TEST(WorkspaceLayout, RowCountCoversEveryRow) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < kWorkspaceRowCount; ++i) {
        const std::string_view name = rowName(static_cast<WorkspaceRow>(i));
        EXPECT_TRUE(name.starts_with("row.")) << i;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    // Casting the count itself to WorkspaceRow gives an index past the last row. rowName must
    // return empty there, so the count can't be larger than the named rows.
    EXPECT_TRUE(rowName(static_cast<WorkspaceRow>(kWorkspaceRowCount)).empty());
}

TEST(WorkspaceLayout, RowsFollowTheirConditionsInColumnOrder) {
    struct Case {
        const char* name;
        // A captureless lambda converts to this function pointer. It runs after onboardedInputs,
        // so it only has to set the fields its case is about.
        void (*adjust)(WorkspaceInputs&);
        const char* rows;
    };
    const Case cases[] = {
        {"defaults: usage tracked, no limits", [](WorkspaceInputs&) {}, "usageTile budgetStrip shelf "},
        {"everything",
         [](WorkspaceInputs& in) {
             // With every condition on, the expected string fixes the full column order, from
             // moveNotice down to shelf.
             in.needsMove = true;
             in.limitAlert = true;
             in.quotas = true;
             in.showAgents = true;
             in.showFocus = true;
             in.meetingsEnabled = true;
             in.nowPlayingEnabled = true;
             in.nowPlaying = true;
         },
         "moveNotice limitAlert usageTile budgetStrip quotaStrip agents focusCard meetingTile nowPlaying "
         "shelf "},
        {"no usage tracked hides the usage rows and the limits",
         [](WorkspaceInputs& in) {
             // Turning usage off hides the usage tile and budget strip, and also the quota strip
             // even though quotas is set.
             in.usageEnabled = false;
             in.quotas = true;
         },
         "shelf "},
        {"quotas without an alert", [](WorkspaceInputs& in) { in.quotas = true; },
         "usageTile budgetStrip quotaStrip shelf "},
        {"meetings show whatever the calendar holds", [](WorkspaceInputs& in) { in.meetingsEnabled = true; },
         "usageTile budgetStrip meetingTile shelf "},
        {"now playing enabled without a track", [](WorkspaceInputs& in) { in.nowPlayingEnabled = true; },
         "usageTile budgetStrip shelf "},
        {"a track while now playing is off", [](WorkspaceInputs& in) { in.nowPlaying = true; },
         "usageTile budgetStrip shelf "},
        {"not onboarded: the card alone, whatever else would show",
         [](WorkspaceInputs& in) {
             // Clearing onboarded outranks every other flag here; only the onboarding row remains.
             in.onboarded = false;
             in.needsMove = true;
             in.limitAlert = true;
             in.quotas = true;
             in.showAgents = true;
             in.showFocus = true;
         },
         "onboarding "},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so no adjustment leaks into the next.
        WorkspaceInputs in = onboardedInputs();
        c.adjust(in);
        EXPECT_EQ(shownRows(layoutWorkspace(in)), c.rows) << c.name;
    }
}

// Row heights are optional. Only the usage tile gets one (here 118, from tileHeight); every other
// row leaves it unset.
TEST(WorkspaceLayout, OnlyTheUsageTileIsFramedToTheTileHeight) {
    WorkspaceInputs in = onboardedInputs();
    in.tileHeight = 118;
    const WorkspaceLayout layout = layoutWorkspace(in);
    EXPECT_EQ(layout.row(WorkspaceRow::usageTile).height, 118);
    for (std::size_t i = 0; i < kWorkspaceRowCount; ++i) {
        if (static_cast<WorkspaceRow>(i) != WorkspaceRow::usageTile) {
            EXPECT_FALSE(layout.rows[i].height.has_value()) << rowName(static_cast<WorkspaceRow>(i));
        }
    }
}

// While care is on, opacity follows the level (awake 1.0, dim 0.45, rest 0.18) and the offset
// equals the given shift. With care off, opacity is 1.0 and the offset is {0, 0}, whatever level
// and shift are passed.
TEST(WorkspaceLayout, CareDimsAndShiftsOnlyWhileCareIsOn) {
    struct Case {
        bool on;
        OLEDCare::Level level;
        Size shift;
        double opacity;
        Size offset;
    };
    const Case cases[] = {
        {true, OLEDCare::Level::awake, {2, -1}, 1.0, {2, -1}},
        {true, OLEDCare::Level::dim, {0, 0}, 0.45, {0, 0}},
        {true, OLEDCare::Level::rest, {-2, 1}, 0.18, {-2, 1}},
        {false, OLEDCare::Level::rest, {-2, 1}, 1.0, {0, 0}},
        {false, OLEDCare::Level::dim, {3, 3}, 1.0, {0, 0}},
    };
    for (const auto& c : cases) {
        WorkspaceInputs in;
        in.careOn = c.on;
        in.careLevel = c.level;
        in.careShift = c.shift;
        const WorkspaceLayout layout = layoutWorkspace(in);
        EXPECT_DOUBLE_EQ(layout.careOpacity, c.opacity) << c.on << c.level.rawValue();
        EXPECT_EQ(layout.careOffset, c.offset) << c.on << c.level.rawValue();
    }
}

// The three expected flags, in table order: the first matches entered in every row. The second is
// set only when entering a collapsed panel with hoverOpen on. The third is set only in the rows
// that leave an expanded panel opened by hover, even with hoverOpen off.
TEST(WorkspaceLayout, HoverStepsFollowTheSettingAndWhoOpenedThePanel) {
    struct Case {
        const char* name;
        bool entered;
        bool expanded;
        bool hoverOpen;
        bool byHover;
        HoverSteps steps;
    };
    const Case cases[] = {
        {"enter collapsed opens by hover", true, false, true, false, {true, true, false}},
        {"enter with hover off only wakes care", true, false, false, false, {true, false, false}},
        {"enter while open only wakes care", true, true, true, true, {true, false, false}},
        {"leave a hover-opened panel", false, true, true, true, {false, false, true}},
        {"leave a clicked-open panel", false, true, true, false, {false, false, false}},
        {"leave a collapsed panel", false, false, true, false, {false, false, false}},
        {"leave with hover off after hover-opening", false, true, false, true, {false, false, true}},
    };
    for (const auto& c : cases) {
        // hoverSteps takes plain flags rather than inputs, so no WorkspaceInputs is built. The
        // comparison relies on HoverSteps supporting equality.
        EXPECT_EQ(hoverSteps(c.entered, c.expanded, c.hoverOpen, c.byHover), c.steps) << c.name;
    }
}

} // namespace
} // namespace orlavo
