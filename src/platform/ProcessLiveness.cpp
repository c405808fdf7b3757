/*
 * Probes for a process by sending signal 0, which runs the existence and permission checks without
 * delivering anything.
 */
#include "platform/ProcessLiveness.h"

#include <cerrno>
#include <csignal>
#include <limits>

#include <sys/types.h>

namespace orlavo::ProcessLiveness {

bool isAlive(std::int64_t pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace orlavo::ProcessLiveness
