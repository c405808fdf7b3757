/*
 * Ends a launch according to its single-instance claim and lets the running copy act on later
 * launches. exitStatus goes on when serving or alone, returns 0 once handed over and 1 on failure,
 * and writes a note in the alone and failed cases; serve reads each later request strictly and
 * passes it to the delegate.
 */
#include "app/HandOver.h"

#include <QPointer>

#include "app/AppDelegate.h"
#include "app/CommandLineOptions.h"

namespace orlavo::HandOver {

std::optional<int> exitStatus(const SingleInstance::Claim& claim, std::ostream& errors) {
    switch (claim.outcome) {
    case SingleInstance::Claim::Outcome::serving:
        return std::nullopt;
    case SingleInstance::Claim::Outcome::alone:
        errors << "Orlavo: can't tell whether Orlavo already runs here (" << claim.reason
               << "); starting anyway.\n";
        return std::nullopt;
    case SingleInstance::Claim::Outcome::handedOver:
        return 0;
    case SingleInstance::Claim::Outcome::failed:
        break;
    }
    errors << "Orlavo: Orlavo already runs here, but " << claim.reason << ".\n";
    return 1;
}

void serve(SingleInstance& instance, AppDelegate& delegate) {
    instance.setOnRequest(
        [delegate = QPointer<AppDelegate>(&delegate)](const std::vector<std::string>& arguments) {
            const std::optional<CommandLineOptions> options = CommandLineOptions::fromHandOver(arguments);
            // A request is refused when any argument is not a strict start-up request, or when the
            // delegate is already gone.
            if (!options || !delegate) {
                return false;
            }
            delegate->handOver(*options);
            return true;
        });
}

} // namespace orlavo::HandOver
