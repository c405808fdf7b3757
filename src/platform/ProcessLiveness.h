#pragma once

#include <cstdint>

namespace orlavo::ProcessLiveness {

// Whether a process with this id exists: the null signal is delivered, or refused only because
// the process belongs to someone else. Ids of 0 and below name process groups, never one process.
bool isAlive(std::int64_t pid);

} // namespace orlavo::ProcessLiveness
