/*
 * Connects the settings tabs to AppModel. Three functions copy model values into each tab's input
 * struct, and the rest turn a tab's action into calls on the model's setters. Screens are
 * described through GeneralTab::describe, and budget text is parsed through
 * MonitorsTab::parseBudget before it reaches the model. pressLink runs the link operation, reads
 * the link's status back into the model and then rescans; refreshLink does only the middle step.
 */
#include "settings/PreferencesActions.h"

#include "claude/ClaudeLink.h"
#include "model/AppModel.h"

namespace orlavo::PreferencesActions {

GeneralInputs generalInputs(const AppModel& model) {
    GeneralInputs inputs;
    inputs.hoverOpen = model.hoverOpen();
    inputs.fullscreen = model.fullscreen();
    inputs.displayID = model.displayID();
    // Screens are converted here, so the General tab never holds QScreen pointers.
    inputs.screens = GeneralTab::describe(model.screens());
    inputs.island = model.island();
    inputs.oledCare = model.oledCare();
    inputs.panelTheme = model.panelTheme();
    inputs.appearance = model.appearance();
    inputs.settingsProblem = model.settingsProblem();
    return inputs;
}

FocusInputs focusInputs(const AppModel& model) {
    return {model.focusEnabled(), model.minutes()};
}

// The caller supplies the calendar and locale. The time zone is not assigned here, so it keeps the
// MonitorsInputs default, the system time zone.
MonitorsInputs monitorsInputs(const AppModel& model, BatterySource batterySource, const Calendar& calendar,
                              const QLocale& locale) {
    MonitorsInputs inputs;
    inputs.trackClaude = model.trackClaude();
    inputs.trackCodex = model.trackCodex();
    inputs.trackGemini = model.trackGemini();
    inputs.claudeLink = model.claudeLink();
    inputs.claudeLinkReason = model.claudeLinkReason();
    inputs.usage = model.usage();
    inputs.scanning = model.scanning();
    inputs.meetingsEnabled = model.meetingsEnabled();
    inputs.calendarStatus = model.calendarStatus();
    inputs.nowPlayingEnabled = model.nowPlayingEnabled();
    inputs.micIndicator = model.micIndicator();
    inputs.showBattery = model.showBattery();
    inputs.battery = model.battery();
    inputs.batterySource = batterySource;
    inputs.agentsEnabled = model.agentsEnabled();
    inputs.budgetUSD = model.budgetUSD();
    inputs.now = model.now();
    inputs.calendar = calendar;
    inputs.locale = locale;
    return inputs;
}

// Each switch maps to its own setter; focusEnabled comes from the Focus tab but shares the enum. A
// value outside the switch changes nothing.
void setSwitch(AppModel& model, SettingSwitch setting, bool on) {
    switch (setting) {
    case SettingSwitch::hoverOpen:
        return model.setHoverOpen(on);
    case SettingSwitch::fullscreen:
        return model.setFullscreen(on);
    case SettingSwitch::island:
        return model.setIsland(on);
    case SettingSwitch::oledCare:
        return model.setOledCare(on);
    case SettingSwitch::focusEnabled:
        return model.setFocusEnabled(on);
    case SettingSwitch::trackClaude:
        return model.setTrackClaude(on);
    case SettingSwitch::trackCodex:
        return model.setTrackCodex(on);
    case SettingSwitch::trackGemini:
        return model.setTrackGemini(on);
    case SettingSwitch::meetingsEnabled:
        return model.setMeetingsEnabled(on);
    case SettingSwitch::nowPlayingEnabled:
        return model.setNowPlayingEnabled(on);
    case SettingSwitch::micIndicator:
        return model.setMicIndicator(on);
    case SettingSwitch::showBattery:
        return model.setShowBattery(on);
    case SettingSwitch::agentsEnabled:
        return model.setAgentsEnabled(on);
    }
}

void pressLink(AppModel& model, const ClaudeLink& link, LinkAction action) {
    // Any action other than disconnect connects, which covers both the Connect and Reconnect
    // buttons.
    if (action == LinkAction::disconnect) {
        link.disconnect();
    } else {
        link.connect();
    }
    // The status is read only after the operation, so the model shows what the link now finds; the
    // rescan follows to refresh usage.
    refreshLink(model, link);
    model.rescan();
}

void refreshLink(AppModel& model, const ClaudeLink& link) {
    const ClaudeLink::Status status = link.status();
    model.setClaudeLink(status.state, status.reason);
}

// Each action touches one piece of model state: the onboarded flag, the focus session at `now`, or
// the shelf, which is set to an empty value.
void reset(AppModel& model, ResetAction action, TimePoint now) {
    switch (action) {
    case ResetAction::showOnboarding:
        model.setOnboarded(false);
        return;
    case ResetAction::clearFocusSession:
        model.clearFocus(now);
        return;
    case ResetAction::clearShelf:
        model.setShelf({});
        return;
    }
}

void enterBudget(AppModel& model, const QString& text, const QLocale& locale) {
    // The model receives only the parsed value, never the raw text.
    model.setBudgetUSD(MonitorsTab::parseBudget(text, locale));
}

} // namespace orlavo::PreferencesActions
