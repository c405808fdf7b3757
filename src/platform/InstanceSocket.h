#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace orlavo::InstanceSocket {

// Owns a file descriptor and closes it.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The socket a running copy listens on for one display, and the lock file beside it that a launch
// holds while it tells whether that copy still runs.
struct Place {
    std::filesystem::path socket;
    std::filesystem::path lock;
};

struct Located {
    std::optional<Place> place;
    // Why there is none.
    std::string error;
};

// The folders a copy of the user may listen in, as one launch's environment names them.
struct Folders {
    // $XDG_RUNTIME_DIR; empty when unset.
    std::string runtimeDir{};
    // $XDG_CACHE_HOME, else ~/.cache (cacheHome below).
    std::filesystem::path cacheHome{};
    std::filesystem::path temporary = "/tmp";
};

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else `home`/.cache.
std::filesystem::path cacheHome(const char* xdgCacheHome, const std::filesystem::path& home);

// Where a launch listens: in $XDG_RUNTIME_DIR when it is the user's own private folder, else in
// `<temporary>/orlavo-<uid>`, else, when that is not the user's own (another user may make it
// first), in `<cache home>/orlavo`. The last two are made with mode 0700 when missing and taken
// only when they are a folder (not a link) that `uid` owns and no one else may enter; nothing is
// ever put in a folder that fails this. `element` names the display
// (SingleInstance::displayElement).
Located locate(const Folders& folders, uid_t uid, std::string_view element);

// Every place a copy of the user may listen on for the display, in the order a launch looks: the
// runtime folder, `<temporary>/orlavo-<uid>`, the cache folder; only folders that pass the check
// above, and none is made. Copies started with another environment (no runtime folder, say) are
// found there.
std::vector<Place> lookouts(const Folders& folders, uid_t uid, std::string_view element);

// The running copy's listening socket; its file goes with it.
class Listener {
  public:
    Listener(Descriptor socket, std::filesystem::path path);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int descriptor() const { return socket_.get(); }
    // The next waiting connection of this user, non-blocking; empty when none waits. Connections
    // of other users are closed unread.
    Descriptor accept();

  private:
    Descriptor socket_;
    std::filesystem::path path_;
    // The socket file's device and inode, to tell it from another copy's later one.
    std::optional<std::pair<dev_t, ino_t>> identity_;
};

struct Claimed {
    // This launch listens: it is the running copy.
    std::unique_ptr<Listener> listener;
    // Connected to the running copy, which runs as this user.
    Descriptor runningCopy;
    // Why neither: nothing could be told (`foreign` false), or a copy answered that is not this
    // user's (`foreign` true).
    std::string error;
    bool foreign = false;
};

// Under the lock: connects to the copy listening at the place, or, when none listens, replaces a
// stale socket and listens there itself. Waits at most `timeout` for the lock.
Claimed claim(const Place& place, std::chrono::milliseconds timeout);

// Connected to a copy of this user listening at the place, which stays as it is; nothing when none
// listens there.
Descriptor connectToRunningCopy(const Place& place);

enum class Answer {
    accepted,
    refused,
    // Nothing came within the time-out.
    none,
    // The connection closed before an answer: the copy went away.
    closed,
};

// Sends `arguments` on a connection to the running copy and waits at most `timeout` for its answer.
Answer handOver(const Descriptor& connection, const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeout);

// A request: the number of arguments, then each one's length and bytes; numbers as four bytes,
// least significant first.
std::string encode(const std::vector<std::string>& arguments);
// The running copy's one-byte answer.
inline constexpr char kAccepted = 'y';
inline constexpr char kRefused = 'n';

// Reads one request as its bytes arrive, refusing one beyond SingleInstance's limits.
class RequestReader {
  public:
    enum class State { incomplete, complete, invalid };

    State feed(std::string_view bytes);
    State state() const { return state_; }
    const std::vector<std::string>& arguments() const { return arguments_; }

  private:
    State state_ = State::incomplete;
    std::string pending_;
    std::optional<std::uint32_t> count_;
    std::optional<std::uint32_t> length_;
    std::size_t total_ = 0;
    std::vector<std::string> arguments_;
};

} // namespace orlavo::InstanceSocket
