#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orlavo::ThreadPriority {

namespace {

// From the kernel's ioprio interface; glibc has no wrapper.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassShift = 13;
constexpr int kLowestBestEffortLevel = 7;
constexpr int kBackgroundNice = 10;

} // namespace

void lowerCurrentThread() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    // On Linux the nice value belongs to the thread named by its id.
    (void)::setpriority(PRIO_PROCESS, thread, kBackgroundNice);
    (void)::syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(thread),
                    kIoprioClassBestEffort << kIoprioClassShift | kLowestBestEffortLevel);
}

} // namespace orlavo::ThreadPriority
