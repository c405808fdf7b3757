#pragma once

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orlavo {

// Runs `work` on the calling thread and on up to `count` - 1 more, and waits for all of them.
// With no more threads to be had, fewer do the work.
template <class Work> void runOnThreads(unsigned count, const Work& work) {
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

// Visits a tree on up to `count` threads: `visit(item)` handles one item and fills in its
// children, which are visited next. Reading folders is mostly waiting on system calls, so a few
// threads reading side by side finish far sooner.
template <class Item, class Visit, class Children>
void visitTree(unsigned count, std::vector<Item*> waiting, const Visit& visit, const Children& children) {
    std::mutex mutex;
    std::condition_variable changed;
    int visiting = 0;
    runOnThreads(count, [&] {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return !waiting.empty() || visiting == 0; });
            if (waiting.empty()) {
                return;
            }
            Item* item = waiting.back();
            waiting.pop_back();
            ++visiting;
            lock.unlock();
            visit(*item);
            lock.lock();
            children(*item, waiting);
            --visiting;
            changed.notify_all();
        }
    });
}

} // namespace orlavo
