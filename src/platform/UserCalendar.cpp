#include "platform/UserCalendar.h"

#include <cstdlib>
#include <string_view>

#include <date/tz.h>

namespace orlavo {

Calendar userCalendar() {
    if (const char* variable = std::getenv("TZ")) {
        std::string_view name = variable;
        // The C library's form for a zone file name.
        if (name.starts_with(':')) {
            name.remove_prefix(1);
        }
        if (auto calendar = Calendar::named(name)) {
            return *calendar;
        }
    }
    try {
        if (auto calendar = Calendar::named(date::current_zone()->name())) {
            return *calendar;
        }
    } catch (...) {
        // No readable system zone.
    }
    return Calendar::utc();
}

} // namespace orlavo
