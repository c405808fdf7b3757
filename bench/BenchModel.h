#pragma once

#include <chrono>
#include <memory>

#include "model/AppModel.h"
#include "platform/MemoryDefaults.h"
#include "platform/UserCalendar.h"

namespace orlavo::bench {

// The services of an onboarded model over settings in memory, on the system's clock and calendar:
// what the panel benchmarks start from before they add the source they measure.
inline AppModel::Services onboardedServices() {
    AppModel::Services services;
    auto defaults = std::make_unique<MemoryDefaults>();
    defaults->values["onboarded"] = true;
    services.defaults = std::move(defaults);
    services.clock = [] { return std::chrono::system_clock::now(); };
    services.calendar = [] { return userCalendar(); };
    return services;
}

} // namespace orlavo::bench
