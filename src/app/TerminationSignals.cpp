#include "app/TerminationSignals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace orlavo {

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe is made once and stays open for the life of the process: a handler already running on
// another thread when an object goes may still write, and must find this pipe, never a file that
// took the descriptor's number. The handler reaches the write end only through an atomic it can
// read without a lock.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");
int readEnd = -1;
// One object at a time holds the signals.
bool held = false;
std::array<struct sigaction, kSignals.size()> previous{};

void handle(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up, so a lost byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd.load(std::memory_order_relaxed), &number, 1);
    errno = saved;
}

bool openPipe() {
    if (readEnd >= 0) {
        return true;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    readEnd = ends[0];
    writeEnd.store(ends[1]);
    return true;
}

// Reads every signal number waiting in the pipe; without a callback they are dropped.
void readAll(const std::function<void(int)>& each) {
    unsigned char numbers[16];
    ssize_t count = 0;
    while ((count = ::read(readEnd, numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count && each; ++i) {
            each(numbers[i]);
        }
    }
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> received, QObject* parent)
    : QObject(parent), received_(std::move(received)) {
    if (held || !openPipe()) {
        return;
    }
    // What a handler wrote after the previous object had stopped reading is stale.
    readAll({});
    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
    held = true;
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    delete notifier_;
    held = false;
}

void TerminationSignals::drain() {
    readAll(received_);
}

} // namespace orlavo
