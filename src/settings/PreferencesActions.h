#pragma once

#include <QLocale>
#include <QString>

#include "core/Time.h"
#include "settings/FocusTabContent.h"
#include "settings/GeneralTabContent.h"
#include "settings/MonitorsTabContent.h"
#include "settings/SettingsRows.h"

namespace orlavo {

class AppModel;
class ClaudeLink;

// Between the tabs and the model: what each tab reads from it, and every change a tab makes,
// always through the model's setters so their side effects run. The window keeps no copy.
namespace PreferencesActions {

GeneralInputs generalInputs(const AppModel& model);
FocusInputs focusInputs(const AppModel& model);
// The model keeps its calendar to itself, so the caller gives the user's.
MonitorsInputs monitorsInputs(const AppModel& model, BatterySource batterySource, const Calendar& calendar,
                              const QLocale& locale = QLocale::system());

void setSwitch(AppModel& model, SettingSwitch setting, bool on);
// The link button: its operation, then the state read afresh, then a rescan. A link that wrote
// nothing just shows the state it finds.
void pressLink(AppModel& model, const ClaudeLink& link, LinkAction action);
// Each time the link row comes into view; no rescan.
void refreshLink(AppModel& model, const ClaudeLink& link);
// `now` is the current time, which the focus reset moves the model's clock to.
void reset(AppModel& model, ResetAction action, TimePoint now);
// The budget field's text, parsed in the locale (MonitorsTab::parseBudget): more than a billion
// stores a billion, anything that is not an amount of 0 or more stores 0.
void enterBudget(AppModel& model, const QString& text, const QLocale& locale);

} // namespace PreferencesActions

} // namespace orlavo
