/*
 * Checks that lowering priority changes only the thread that asks. A worker thread lowers itself
 * and reads back its own nice value, I/O class and I/O level. The main thread's values are then
 * compared with those read before the worker ran.
 */
#include <gtest/gtest.h>

#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/ThreadPriority.h"

using namespace orlavo;

namespace {

struct Priorities {
    int nice = 0;
    long ioClass = -1;
    long ioLevel = -1;
};

Priorities current() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    const long io = ::syscall(SYS_ioprio_get, 1, thread);
    // The kernel packs the I/O class above bit 13 and the level into the low 13 bits. The first
    // argument of ioprio_get selects a single process, which is given the thread id here.
    return {::getpriority(PRIO_PROCESS, thread), io >> 13, io & 0x1fff};
}

} // namespace

TEST(ThreadPriority, LowersOnlyTheCallingThread) {
    const Priorities before = current();
    Priorities lowered;
    std::thread([&] {
        ThreadPriority::lowerCurrentThread();
        lowered = current();
    }).join();
    EXPECT_GE(lowered.nice, 10);
    // The lowest best-effort I/O level.
    EXPECT_EQ(lowered.ioClass, 2);
    EXPECT_EQ(lowered.ioLevel, 7);

    const Priorities after = current();
    EXPECT_EQ(after.nice, before.nice);
    EXPECT_EQ(after.ioClass, before.ioClass);
    EXPECT_EQ(after.ioLevel, before.ioLevel);
}
