#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/SingleInstance.h"

namespace orlavo {

// Copies in one process that find each other by name, for tests: the first claim serves, a later
// one reaches the serving copy's handler at once and fails while that copy has none.
class MemoryInstance final : public SingleInstance {
  public:
    // The copies serving, by name.
    using Registry = std::map<std::string, MemoryInstance*>;

    MemoryInstance(std::shared_ptr<Registry> registry, std::string name);
    ~MemoryInstance() override;
    MemoryInstance(const MemoryInstance&) = delete;
    MemoryInstance& operator=(const MemoryInstance&) = delete;

    Claim claim(const std::vector<std::string>& arguments) override;
    void setOnRequest(OnRequest onRequest) override;

  private:
    std::shared_ptr<Registry> registry_;
    std::string name_;
    OnRequest onRequest_;
};

} // namespace orlavo
