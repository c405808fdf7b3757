#pragma once

#include "core/Calendar.h"

namespace orlavo {

// The calendar every part of the program buckets days in: the zone named by TZ when it is set and
// names a zone of the system's database, else the system's zone, else UTC.
Calendar userCalendar();

} // namespace orlavo
