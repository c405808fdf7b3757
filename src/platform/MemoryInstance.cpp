/*
 * Registers copies by name in a registry shared through a shared_ptr. The first claim for a name
 * serves, and a later claim from another copy passes its arguments to the serving copy's handler.
 * The destructor removes the entry only when it points at this copy.
 */
#include "platform/MemoryInstance.h"

namespace orlavo {

MemoryInstance::MemoryInstance(std::shared_ptr<Registry> registry, std::string name)
    : registry_(std::move(registry)), name_(std::move(name)) {}

MemoryInstance::~MemoryInstance() {
    const auto found = registry_->find(name_);
    if (found != registry_->end() && found->second == this) {
        registry_->erase(found);
    }
}

SingleInstance::Claim MemoryInstance::claim(const std::vector<std::string>& arguments) {
    const auto [found, added] = registry_->try_emplace(name_, this);
    // A repeated claim by the serving copy serves again rather than calling its own handler.
    if (added || found->second == this) {
        return {Claim::Outcome::serving, {}};
    }
    const OnRequest& running = found->second->onRequest_;
    if (!running) {
        return {Claim::Outcome::failed, "the running copy did not answer"};
    }
    if (!running(arguments)) {
        return {Claim::Outcome::failed, "the running copy refused the request"};
    }
    return {Claim::Outcome::handedOver, {}};
}

void MemoryInstance::setOnRequest(OnRequest onRequest) {
    onRequest_ = std::move(onRequest);
}

} // namespace orlavo
