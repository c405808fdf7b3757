#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/Geometry.h"
#include "core/OLEDCare.h"
#include "core/PanelTheme.h"
#include "core/StoredSettings.h"

namespace orlavo {

class AppModel;

// Which of the panel's three forms shows.
enum class PanelForm { expanded, compactIsland, compactPill };

// The places of the expanded workspace's content column, top to bottom; the onboarding card stands
// alone in place of all the others until the user is onboarded. The onboarding card stays last:
// the count of rows is taken from it.
enum class WorkspaceRow {
    moveNotice,
    limitAlert,
    usageTile,
    budgetStrip,
    quotaStrip,
    agents,
    focusCard,
    meetingTile,
    nowPlaying,
    shelf,
    onboarding,
};
inline constexpr std::size_t kWorkspaceRowCount = static_cast<std::size_t>(WorkspaceRow::onboarding) + 1;

// The object name of a row's place, e.g. "row.usageTile".
std::string_view rowName(WorkspaceRow row);

// The model values the workspace is laid out from.
struct WorkspaceInputs {
    bool expanded = false;
    bool island = StoredSettings::island.initial;
    double topBand = 37;
    bool onboarded = false;
    PanelTheme theme = PanelTheme::midnight;
    // Nothing means: follow the system.
    std::optional<Appearance> scheme;
    Appearance system = Appearance::light;
    bool micIndicator = StoredSettings::micIndicator.initial;
    bool micLive = false;
    bool showBattery = StoredSettings::showBattery.initial;
    bool battery = false;
    bool needsMove = false;
    bool limitAlert = false;
    bool usageEnabled = true;
    double tileHeight = 96;
    bool quotas = false;
    bool showAgents = false;
    bool showFocus = false;
    bool meetingsEnabled = false;
    bool nowPlayingEnabled = false;
    bool nowPlaying = false;
    bool careOn = false;
    OLEDCare::Level careLevel = OLEDCare::Level::awake;
    Size careShift;

    // `system` is the desktop's light or dark preference.
    static WorkspaceInputs of(const AppModel& model, Appearance system);
};

struct RowPlace {
    bool shown = false;
    // A fixed height the row is framed to; nothing lets the row take its own.
    std::optional<double> height;

    friend bool operator==(const RowPlace&, const RowPlace&) = default;
};

struct WorkspaceLayout {
    PanelForm form = PanelForm::compactIsland;
    double bottomRadius = 0;
    double topRadius = 0;
    // The surface's theme, set for everything inside, and the colour scheme it draws in.
    PanelTheme theme = PanelTheme::midnight;
    Appearance appearance = Appearance::dark;
    // The transparent band beside the camera housing, in island mode only.
    bool topBandShown = false;
    double topBandHeight = 0;
    bool micCapsule = false;
    bool batteryPlace = false;
    std::array<RowPlace, kWorkspaceRowCount> rows{};
    // The compact forms' OLED-care dimming and drift.
    double careOpacity = 1;
    Size careOffset;

    const RowPlace& row(WorkspaceRow which) const { return rows[static_cast<std::size_t>(which)]; }
    friend bool operator==(const WorkspaceLayout&, const WorkspaceLayout&) = default;
};

WorkspaceLayout layoutWorkspace(const WorkspaceInputs& inputs);

// What a hover event leads to: the entering pointer wakes OLED care and may open the panel; the
// leaving pointer may start the delayed collapse of a hover-opened one.
struct HoverSteps {
    bool touch = false;
    bool open = false;
    bool startCollapse = false;

    friend bool operator==(const HoverSteps&, const HoverSteps&) = default;
};

HoverSteps hoverSteps(bool entered, bool expanded, bool hoverOpen, bool expandedByHover);

} // namespace orlavo
