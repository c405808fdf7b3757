/*
 * Lets one copy of the program per user and display listen on a Unix socket, while later launches
 * find it and pass their arguments to it. locate picks a private folder for the socket and its
 * lock file, making it if needed; lookouts lists the existing folders a launch should try. claim,
 * holding an exclusive flock on the lock file, either connects to a listener of the same user or
 * removes a stale socket and binds its own Listener there. A launch that connected sends its
 * arguments with handOver, framed by encode; the running copy parses them with RequestReader and
 * answers with one byte. Both ends compare the peer's user id from SO_PEERCRED with their own.
 */
#include "platform/InstanceSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SingleInstance.h"

namespace orlavo::InstanceSocket {

namespace {

using Clock = std::chrono::steady_clock;

// One byte of sun_path is kept back for the terminating NUL.
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
// Launches at the same moment queue here until the running copy accepts them.
constexpr int kBacklog = 16;

std::string failure(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// Why the folder may not hold the socket: it must be a real folder of the user's that no one else
// may enter. Empty when it may.
std::string privateFolderFault(const std::filesystem::path& folder, uid_t uid) {
    // lstat does not follow links, so a symbolic link to a folder fails the folder test rather
    // than being judged by its target.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return failure(folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder.string() + " is not a folder";
    }
    if (info.st_uid != uid) {
        return folder.string() + " belongs to another user";
    }
    // 077 covers every group and other permission bit: mode 0700 passes, while 0750 or 0701 is
    // refused.
    if ((info.st_mode & 077) != 0) {
        return folder.string() + " is open to other users";
    }
    return {};
}

// $XDG_RUNTIME_DIR when it may hold the socket.
std::optional<std::filesystem::path> runtimeFolder(const std::string& runtimeDir, uid_t uid) {
    const std::filesystem::path runtime(runtimeDir);
    // An unset variable gives an empty path, which is not absolute, so it is refused rather than
    // resolved against the working directory.
    if (!runtime.is_absolute() || !privateFolderFault(runtime, uid).empty()) {
        return std::nullopt;
    }
    return runtime;
}

std::filesystem::path temporaryFolder(const Folders& folders, uid_t uid) {
    // With temporary "/tmp" and uid 1000 this is /tmp/orlavo-1000, so each user has a separate
    // folder there.
    return folders.temporary / ("orlavo-" + std::to_string(uid));
}

// Empty without an absolute cache home.
std::filesystem::path cacheFolder(const Folders& folders) {
    return folders.cacheHome.is_absolute() ? folders.cacheHome / "orlavo" : std::filesystem::path();
}

std::optional<Place> placeIn(const std::filesystem::path& folder, std::string_view element) {
    // For element "x" in /run/user/1000 this gives /run/user/1000/orlavo-x.socket, with
    // orlavo-x.lock beside it. Only the socket's length is checked, since only it goes into a
    // sockaddr_un.
    const std::string name = "orlavo-" + std::string(element);
    Place place{folder / (name + ".socket"), folder / (name + ".lock")};
    if (place.socket.native().size() > kMaxSocketPath) {
        return std::nullopt;
    }
    return place;
}

sockaddr_un addressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The struct is zero-filled and at most kMaxSocketPath bytes are copied, so sun_path always
    // ends in NUL.
    std::memcpy(address.sun_path, path.c_str(), std::min(path.native().size(), kMaxSocketPath));
    return address;
}

sockaddr* generic(sockaddr_un& address) {
    return reinterpret_cast<sockaddr*>(&address);
}

std::optional<uid_t> peerUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // A failed or short answer gives nothing, which never equals a real uid, so callers treat such
    // a peer as another user's.
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
        return std::nullopt;
    }
    return peer.uid;
}

// A connection to whoever listens on a socket, or why none was made.
struct Reached {
    Descriptor connection;
    int error = 0;
    // The one listening is another user.
    bool foreign = false;
};

Reached reach(const std::filesystem::path& socket) {
    Reached reached;
    sockaddr_un address = addressOf(socket);
    reached.connection = Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // On any failure errno is kept and the descriptor dropped, so a Reached holds either a
    // connection or an error.
    if (!reached.connection || ::connect(reached.connection.get(), generic(address), sizeof address) != 0) {
        reached.error = errno;
        reached.connection = Descriptor();
        return reached;
    }
    reached.foreign = peerUser(reached.connection.get()) != ::geteuid();
    return reached;
}

// Until the socket is ready for `events` (or broke), or the deadline passed.
bool waitFor(int socket, short events, Clock::time_point deadline) {
    while (true) {
        // Rounds up, so 0.3 ms left waits 1 ms instead of polling with 0 and spinning. It is
        // recomputed on each pass, so an interrupted poll still ends at the same deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return true;
        }
        // EINTR polls again with the time left. Any other poll failure returns true, so the
        // following send or recv meets the error and reports it.
        if (ready < 0 && errno != EINTR) {
            return true;
        }
    }
}

void putNumber(std::string& out, std::uint32_t value) {
    // Least significant byte first: 0x01020304 becomes the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xffu);
    }
}

} // namespace

Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // The self-assignment guard stops it from closing the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::filesystem::path cacheHome(const char* xdgCacheHome, const std::filesystem::path& home) {
    // A relative $XDG_CACHE_HOME counts as unset: with "cache" and home /home/a the result is
    // /home/a/.cache.
    if (xdgCacheHome != nullptr && std::filesystem::path(xdgCacheHome).is_absolute()) {
        return xdgCacheHome;
    }
    return home / ".cache";
}

Located locate(const Folders& folders, uid_t uid, std::string_view element) {
    // The runtime folder is only checked, never made; if its socket path is too long, the other
    // folders are tried.
    if (const auto runtime = runtimeFolder(folders.runtimeDir, uid)) {
        if (auto place = placeIn(*runtime, element)) {
            return {std::move(place), {}};
        }
    }
    // Made where missing, then checked: whoever made it first, and whatever it is, it must be ours.
    std::vector<std::string> faults;
    const auto take = [&](const std::filesystem::path& own) -> std::optional<Place> {
        // EEXIST is not a fault: an existing folder goes on to the owner and mode check, which
        // refuses a link or a folder made by someone else.
        if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
            faults.push_back(failure(own, errno));
        } else if (std::string fault = privateFolderFault(own, uid); !fault.empty()) {
            faults.push_back(std::move(fault));
        } else if (auto place = placeIn(own, element)) {
            return place;
        } else {
            faults.push_back("the socket's path in " + own.string() + " is too long");
        }
        return std::nullopt;
    };
    // The temporary folder is tried before the cache folder, and each failure's reason is kept in
    // faults.
    if (auto place = take(temporaryFolder(folders, uid))) {
        return {std::move(place), {}};
    }
    if (const std::filesystem::path cache = cacheFolder(folders); !cache.empty()) {
        // The cache home itself may not be there yet; it is private, as the user's folders are.
        ::mkdir(cache.parent_path().c_str(), 0700);
        if (auto place = take(cache)) {
            return {std::move(place), {}};
        }
    }
    std::string error;
    for (const std::string& fault : faults) {
        // Joins the reasons with "; ", so the caller sees why each folder was refused.
        error += (error.empty() ? "" : "; ") + fault;
    }
    return {std::nullopt, error.empty() ? "no folder for the socket" : error};
}

std::vector<Place> lookouts(const Folders& folders, uid_t uid, std::string_view element) {
    std::vector<std::filesystem::path> candidates;
    if (const auto runtime = runtimeFolder(folders.runtimeDir, uid)) {
        candidates.push_back(*runtime);
    }
    for (const std::filesystem::path& own : {temporaryFolder(folders, uid), cacheFolder(folders)}) {
        // Unlike locate, nothing is made here, so a folder that does not exist yet is left out.
        if (!own.empty() && privateFolderFault(own, uid).empty()) {
            candidates.push_back(own);
        }
    }
    std::vector<Place> places;
    for (const std::filesystem::path& folder : candidates) {
        auto place = placeIn(folder, element);
        // Folders that name the same path give the same socket, which is kept only once.
        if (place && std::none_of(places.begin(), places.end(),
                                  [&](const Place& seen) { return seen.socket == place->socket; })) {
            places.push_back(std::move(*place));
        }
    }
    return places;
}

Listener::Listener(Descriptor socket, std::filesystem::path path)
    : socket_(std::move(socket)), path_(std::move(path)) {
    struct stat info {};
    // The device and inode are recorded while path_ is still this copy's socket file.
    if (::lstat(path_.c_str(), &info) == 0) {
        identity_ = {info.st_dev, info.st_ino};
    }
}

Listener::~Listener() {
    // Removed while still listening, so no launch takes it for stale meanwhile; and only while it
    // is still this copy's.
    struct stat info {};
    // If another launch has since unlinked the file and bound a new socket at the same path, its
    // inode differs, so that socket is left alone.
    if (identity_ && ::lstat(path_.c_str(), &info) == 0 && info.st_dev == identity_->first &&
        info.st_ino == identity_->second) {
        ::unlink(path_.c_str());
    }
}

Descriptor Listener::accept() {
    while (true) {
        // Accepted connections are non-blocking, so reading a slow client never stalls the running
        // copy.
        Descriptor connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return {};
        }
        // A connection from another user is dropped here (its Descriptor closes it), and the loop
        // takes the next one; EAGAIN and other errors end the loop with an empty result.
        if (peerUser(connection.get()) == ::geteuid()) {
            return connection;
        }
    }
}

Claimed claim(const Place& place, std::chrono::milliseconds timeout) {
    Claimed result;
    // O_NOFOLLOW makes open fail on a symbolic link, instead of creating or locking the link's
    // target.
    const Descriptor lock(::open(place.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        result.error = failure(place.lock, errno);
        return result;
    }
    const auto deadline = Clock::now() + timeout;
    // The lock is held until `lock` closes on return. Two launches therefore never both find no
    // listener and both bind; the second one finds the first one's socket. A non-blocking flock is
    // retried every 10 ms until the deadline.
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            result.error = failure(place.lock, errno);
            return result;
        }
        if (Clock::now() >= deadline) {
            result.error = "another launch holds " + place.lock.string();
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Reached reached = reach(place.socket);
    if (reached.connection) {
        if (reached.foreign) {
            result.error = place.socket.string() + " is another user's";
            result.foreign = true;
            return result;
        }
        result.runningCopy = std::move(reached.connection);
        return result;
    }
    // ENOENT means no file is there, and ECONNREFUSED means a file but no listener. Any other
    // error, EACCES for example, stops here without touching the path.
    if (reached.error != ECONNREFUSED && reached.error != ENOENT) {
        result.error = failure(place.socket, reached.error);
        return result;
    }
    if (reached.error == ECONNREFUSED) {
        // No one listens: a copy that ended without removing it. Only a socket is taken away.
        struct stat info {};
        // Anything other than a socket, such as a regular file, is refused rather than deleted.
        if (::lstat(place.socket.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
            result.error = place.socket.string() + " is not a socket";
            return result;
        }
        ::unlink(place.socket.c_str());
    }
    sockaddr_un address = addressOf(place.socket);
    // The listening socket is non-blocking, so Listener::accept returns empty instead of waiting
    // when no one connects.
    Descriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listening || ::bind(listening.get(), generic(address), sizeof address) != 0 ||
        ::listen(listening.get(), kBacklog) != 0) {
        result.error = failure(place.socket, errno);
        return result;
    }
    result.listener = std::make_unique<Listener>(std::move(listening), place.socket);
    return result;
}

Descriptor connectToRunningCopy(const Place& place) {
    Reached reached = reach(place.socket);
    // No lock is taken here, and a connection to another user's copy is closed and not returned.
    return reached.foreign ? Descriptor() : std::move(reached.connection);
}

Answer handOver(const Descriptor& connection, const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeout) {
    // One deadline covers both sending and waiting for the answer.
    const auto deadline = Clock::now() + timeout;
    const std::string request = encode(arguments);
    std::size_t sent = 0;
    while (sent < request.size()) {
        if (!waitFor(connection.get(), POLLOUT, deadline)) {
            return Answer::none;
        }
        // MSG_NOSIGNAL turns a vanished peer into EPIPE, reported as closed, instead of a SIGPIPE
        // that would end this process. A partial send continues from `sent` on the next pass.
        const ssize_t count = ::send(connection.get(), request.data() + sent, request.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            return Answer::closed;
        }
        sent += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    while (true) {
        if (!waitFor(connection.get(), POLLIN, deadline)) {
            return Answer::none;
        }
        char answer = 0;
        const ssize_t count = ::recv(connection.get(), &answer, 1, MSG_DONTWAIT);
        if (count == 1) {
            // Any byte other than kAccepted counts as refused.
            return answer == kAccepted ? Answer::accepted : Answer::refused;
        }
        // A count of 0 is end of file: the copy closed the connection without answering.
        if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            return Answer::closed;
        }
    }
}

std::string encode(const std::vector<std::string>& arguments) {
    std::string out;
    // {"ab"} encodes as 01 00 00 00, 02 00 00 00, 'a', 'b': ten bytes.
    putNumber(out, static_cast<std::uint32_t>(arguments.size()));
    for (const std::string& argument : arguments) {
        putNumber(out, static_cast<std::uint32_t>(argument.size()));
        out += argument;
    }
    return out;
}

RequestReader::State RequestReader::feed(std::string_view bytes) {
    // Once the request is complete or invalid, more non-empty bytes make it invalid; an empty feed
    // only reports the state.
    if (state_ != State::incomplete) {
        if (!bytes.empty()) {
            state_ = State::invalid;
        }
        return state_;
    }
    pending_.append(bytes);
    // Bytes may arrive split anywhere. Unused bytes stay in pending_, and count_ and length_ keep
    // headers already read until the next feed.
    std::size_t at = 0;
    const auto number = [&]() -> std::optional<std::uint32_t> {
        if (pending_.size() - at < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        // Reads back encode's order, least significant byte first.
        for (int index = 3; index >= 0; --index) {
            value = (value << 8) | static_cast<unsigned char>(pending_[at + static_cast<std::size_t>(index)]);
        }
        at += 4;
        return value;
    };
    while (state_ == State::incomplete) {
        if (!count_ && !(count_ = number())) {
            break;
        }
        // The count is checked before any argument is stored.
        if (*count_ > SingleInstance::kMaxArguments) {
            state_ = State::invalid;
            break;
        }
        // A count of 0 completes the request at once.
        if (arguments_.size() == *count_) {
            state_ = State::complete;
            break;
        }
        if (!length_) {
            if (!(length_ = number())) {
                break;
            }
            // The declared lengths are summed before their bytes arrive, so an oversized length is
            // refused without buffering its bytes.
            total_ += *length_;
            if (total_ > SingleInstance::kMaxRequestBytes) {
                state_ = State::invalid;
                break;
            }
        }
        // The argument's bytes are not all here yet; length_ stays set, and the next feed resumes
        // at this argument.
        if (pending_.size() - at < *length_) {
            break;
        }
        arguments_.push_back(pending_.substr(at, *length_));
        at += *length_;
        length_.reset();
    }
    pending_.erase(0, at);
    // Bytes after a complete request, such as a second request on the same connection, make it
    // invalid.
    if (state_ == State::complete && !pending_.empty()) {
        state_ = State::invalid;
    }
    return state_;
}

} // namespace orlavo::InstanceSocket
