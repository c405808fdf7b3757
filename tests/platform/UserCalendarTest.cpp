/*
 * Checks how userCalendar picks its zone. A valid TZ name, with or without a leading colon, names
 * the zone. Any other TZ value, or no TZ at all, gives the same zone as with TZ unset.
 * ZoneVariable sets TZ for one block and puts the old value back when the block ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/UserCalendar.h"

using namespace orlavo;

namespace {

// Sets TZ for one test and puts back what was there.
class ZoneVariable {
  public:
    explicit ZoneVariable(const char* value) {
        // The pointer getenv returns may change with the next setenv, so the old value is copied
        // into a string first.
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
        if (value) {
            setenv("TZ", value, 1);
        } else {
            unsetenv("TZ");
        }
    }
    ~ZoneVariable() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }
    // Copying is disabled so that only one object restores TZ.
    ZoneVariable(const ZoneVariable&) = delete;
    ZoneVariable& operator=(const ZoneVariable&) = delete;

  private:
    std::optional<std::string> previous_;
};

} // namespace

TEST(UserCalendar, TzNamesTheZoneWhenItIsValid) {
    {
        const ZoneVariable tz("Europe/Berlin");
        EXPECT_EQ(userCalendar().zoneName(), "Europe/Berlin");
    }
    {
        const ZoneVariable tz(":America/Sao_Paulo");
        EXPECT_EQ(userCalendar().zoneName(), "America/Sao_Paulo");
    }
}

TEST(UserCalendar, OtherwiseTheSystemZone) {
    std::string system;
    {
        const ZoneVariable tz(nullptr);
        system = std::string(userCalendar().zoneName());
    }
    EXPECT_FALSE(system.empty());
    // An empty value, an unknown name, a POSIX rule string, a bare colon and a relative path with
    // .. segments all fall back to the system zone.
    for (const char* value : {"", "Nowhere/Special", "CET-1CEST,M3.5.0,M10.5.0/3", ":", "../../etc/passwd"}) {
        const ZoneVariable tz(value);
        EXPECT_EQ(userCalendar().zoneName(), system) << value;
    }
}
