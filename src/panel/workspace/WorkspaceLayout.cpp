/*
 * Turns a snapshot of model values into a plain description of the panel: its form, corner radii,
 * theme and appearance, the header extras, which content rows show, and the OLED-care dimming and
 * drift. WorkspaceInputs::of copies the model into the snapshot, and layoutWorkspace depends on
 * nothing else, so two layouts can be compared with == and only real changes applied. hoverSteps
 * likewise decides, without side effects, what a pointer entering or leaving leads to.
 */
#include "panel/workspace/WorkspaceLayout.h"

#include <algorithm>

#include "model/AppModel.h"
#include "panel/controls/Palettes.h"

namespace orlavo {

namespace {

constexpr double kExpandedRadius = 26;
constexpr double kPillRadius = 20;
constexpr double kIslandRadiusLimit = 18;

// Writes a row's place at its enumerator's index; the array has kWorkspaceRowCount slots, so every
// enumerator fits. Without a height the row sizes itself.
void show(WorkspaceLayout& layout, WorkspaceRow row, bool shown, std::optional<double> height = {}) {
    layout.rows[static_cast<std::size_t>(row)] = {shown, height};
}

} // namespace

// The names given to the row places' widgets, so each place can be found by name.
std::string_view rowName(WorkspaceRow row) {
    switch (row) {
    case WorkspaceRow::moveNotice:
        return "row.moveNotice";
    case WorkspaceRow::limitAlert:
        return "row.limitAlert";
    case WorkspaceRow::usageTile:
        return "row.usageTile";
    case WorkspaceRow::budgetStrip:
        return "row.budgetStrip";
    case WorkspaceRow::quotaStrip:
        return "row.quotaStrip";
    case WorkspaceRow::agents:
        return "row.agents";
    case WorkspaceRow::focusCard:
        return "row.focusCard";
    case WorkspaceRow::meetingTile:
        return "row.meetingTile";
    case WorkspaceRow::nowPlaying:
        return "row.nowPlaying";
    case WorkspaceRow::shelf:
        return "row.shelf";
    case WorkspaceRow::onboarding:
        return "row.onboarding";
    }
    // Reached only for a value outside the enumerators, which gets an empty view.
    return {};
}

// Optional and list values of the model are reduced to whether they are present, since the layout
// asks only for that.
WorkspaceInputs WorkspaceInputs::of(const AppModel& model, Appearance system) {
    WorkspaceInputs in;
    in.expanded = model.expanded();
    in.island = model.island();
    in.topBand = model.topBand();
    in.onboarded = model.onboarded();
    in.theme = model.theme();
    in.scheme = model.scheme();
    in.system = system;
    in.micIndicator = model.micIndicator();
    in.micLive = model.micLive();
    in.showBattery = model.showBattery();
    in.battery = model.battery().has_value();
    in.needsMove = model.needsMove();
    in.limitAlert = model.limitAlert().has_value();
    in.usageEnabled = model.usageEnabled();
    in.tileHeight = model.tileHeight();
    in.quotas = !model.quotas().empty();
    in.showAgents = model.showAgents();
    in.showFocus = model.showFocus();
    in.meetingsEnabled = model.meetingsEnabled();
    in.nowPlayingEnabled = model.nowPlayingEnabled();
    in.nowPlaying = model.nowPlaying().has_value();
    in.careOn = model.careOn();
    in.careLevel = model.careLevel();
    in.careShift = model.careShift();
    return in;
}

WorkspaceLayout layoutWorkspace(const WorkspaceInputs& in) {
    WorkspaceLayout layout;
    // Expanded wins over the island setting: expanded with island on still gives the expanded
    // form.
    layout.form = in.expanded ? PanelForm::expanded
                  : in.island ? PanelForm::compactIsland
                              : PanelForm::compactPill;
    switch (layout.form) {
    case PanelForm::expanded:
        layout.bottomRadius = kExpandedRadius;
        break;
    case PanelForm::compactPill:
        layout.bottomRadius = kPillRadius;
        break;
    case PanelForm::compactIsland:
        // The island's radius follows the band: a band of 37 gives min(18.5, 18) = 18, and a band
        // of 30 gives 15.
        layout.bottomRadius = std::min(in.topBand * 0.5, kIslandRadiusLimit);
        break;
    }
    // The island's flat top meets the screen's edge.
    layout.topRadius = in.island ? 0 : layout.bottomRadius;
    layout.theme = in.theme;
    layout.appearance = Palettes::panelAppearance(in.theme, in.scheme, in.system);

    // The band shows only in the expanded island form; in every other case its height is 0,
    // whatever the stored band.
    layout.topBandShown = in.expanded && in.island;
    layout.topBandHeight = layout.topBandShown ? in.topBand : 0;
    layout.micCapsule = in.micIndicator && in.micLive;
    layout.batteryPlace = in.showBattery && in.battery;

    // Before onboarding every feature row is hidden and only the onboarding card shows; afterwards
    // the card hides and the shelf always shows.
    const bool on = in.onboarded;
    show(layout, WorkspaceRow::moveNotice, on && in.needsMove);
    show(layout, WorkspaceRow::limitAlert, on && in.limitAlert);
    // Only the usage tile is framed to a fixed height, the model's tile height.
    show(layout, WorkspaceRow::usageTile, on && in.usageEnabled, in.tileHeight);
    show(layout, WorkspaceRow::budgetStrip, on && in.usageEnabled);
    show(layout, WorkspaceRow::quotaStrip, on && in.usageEnabled && in.quotas);
    show(layout, WorkspaceRow::agents, on && in.showAgents);
    show(layout, WorkspaceRow::focusCard, on && in.showFocus);
    // Whatever the calendar holds: the tile itself explains an empty day or missing access.
    show(layout, WorkspaceRow::meetingTile, on && in.meetingsEnabled);
    show(layout, WorkspaceRow::nowPlaying, on && in.nowPlayingEnabled && in.nowPlaying);
    show(layout, WorkspaceRow::shelf, on);
    show(layout, WorkspaceRow::onboarding, !on);

    // With care off the defaults stay: opacity 1 and a default-constructed offset.
    if (in.careOn) {
        layout.careOpacity = in.careLevel.contentOpacity();
        layout.careOffset = in.careShift;
    }
    return layout;
}

// Entering opens only when hover opening is on and the panel is collapsed, so entering an expanded
// panel gives touch alone. Leaving starts a collapse only for a panel that is expanded and was
// opened by hover.
HoverSteps hoverSteps(bool entered, bool expanded, bool hoverOpen, bool expandedByHover) {
    HoverSteps steps;
    if (entered) {
        // Any pointer visit wakes OLED care, whether or not hovering opens the panel.
        steps.touch = true;
        steps.open = hoverOpen && !expanded;
    } else {
        // A panel opened by a click, the menu or an option stays open.
        steps.startCollapse = expanded && expandedByHover;
    }
    return steps;
}

} // namespace orlavo
