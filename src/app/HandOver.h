#pragma once

#include <optional>
#include <ostream>

#include "platform/SingleInstance.h"

namespace orlavo {

class AppDelegate;

// Between a launch and the copy already running for the user and display.
namespace HandOver {

// How a launch ends once it claimed its place: nothing when this copy runs (as the running copy,
// or alone when nothing could tell, which `errors` notes), status 0 when the running copy took
// its options, 1 when it did not (`errors` says why).
std::optional<int> exitStatus(const SingleInstance::Claim& claim, std::ostream& errors);

// Later launches act on the running copy through `delegate`, as its own start-up options did.
void serve(SingleInstance& instance, AppDelegate& delegate);

} // namespace HandOver

} // namespace orlavo
