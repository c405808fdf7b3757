#pragma once

#include "settings/SettingsRows.h"

namespace orlavo::PrivacyTab {

// The statement, then "Reset": onboarding, the focus session and the file shelf, whose "Clear"
// is off while the shelf is empty.
SettingsForm content(bool shelfEmpty);

} // namespace orlavo::PrivacyTab
