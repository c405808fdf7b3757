#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlavo::Files {

namespace {

// Closes the descriptor and removes the temporary file unless it was committed.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& beside) {
        const std::filesystem::path folder = beside.parent_path().empty() ? "." : beside.parent_path();
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            std::array<unsigned char, 8> random{};
            if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
                return;
            }
            char suffix[24];
            std::snprintf(suffix, sizeof suffix, ".%02x%02x%02x%02x%02x%02x%02x%02x", random[0], random[1],
                          random[2], random[3], random[4], random[5], random[6], random[7]);
            path_ = folder / ("." + beside.filename().string() + suffix + ".tmp");
            // 0666 lets the kernel apply the umask, as for any new file.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ < 0 && errno != EEXIST) {
                return;
            }
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_ && fd_ != -1) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool valid() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    bool setMode(mode_t mode) { return ::fchmod(fd_, mode & 07777) == 0; }

    bool finish(Durability durability) {
        const bool synced = durability == Durability::relaxed || ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -2; // closed, but the file remains until committed
        return synced && closed;
    }

    void commit() { committed_ = true; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

Stamp stampOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)), nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

// Reads to the end, not to the size: files under /proc report none. False on an error or
// when the file holds more than `limit` bytes.
bool readAll(const RegularFile& file, std::size_t limit, std::string& bytes) {
    constexpr std::size_t kChunk = 65536;
    while (true) {
        const std::size_t before = bytes.size();
        if (!file.appendAt(before, kChunk, bytes) || bytes.size() > limit) {
            return false;
        }
        if (bytes.size() < before + kChunk) {
            return true;
        }
    }
}

// Gives the finished temporary file the name only if nothing holds it yet.
Outcome commitWithoutReplacing(TemporaryFile& temporary, const std::filesystem::path& path) {
    if (::renameat2(AT_FDCWD, temporary.path().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        temporary.commit();
        return Outcome::done;
    }
    if (errno == EEXIST) {
        return Outcome::changed;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return Outcome::failed;
    }
    // File systems without the no-replace rename still refuse to link over an existing name; the
    // temporary name goes away with `temporary`.
    if (::link(temporary.path().c_str(), path.c_str()) == 0) {
        return Outcome::done;
    }
    return errno == EEXIST ? Outcome::changed : Outcome::failed;
}

std::optional<struct stat> statOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

} // namespace

RegularFile::RegularFile(const std::filesystem::path& path, Links links) {
    // Non-blocking, so opening a FIFO returns at once; it is closed again below.
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    fd_ = ::open(path.c_str(), flags);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        error_ = EINVAL;
        return;
    }
    stamp_ = stampOf(info);
    mode_ = info.st_mode & 07777;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

long RegularFile::readAt(std::uint64_t offset, char* into, std::size_t count) const {
    while (true) {
        const ssize_t got = ::pread(fd_, into, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got;
    }
}

bool RegularFile::appendAt(std::uint64_t offset, std::size_t count, std::string& into) const {
    const std::size_t base = into.size();
    into.resize(base + count);
    std::size_t done = 0;
    bool ok = true;
    while (done < count) {
        const long got = readAt(offset + done, into.data() + base + done, count - done);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    into.resize(base + done);
    return ok;
}

ReadResult read(const std::filesystem::path& path, std::size_t limit) {
    ReadResult result;
    const RegularFile file(path);
    if (!file.isOpen()) {
        const bool missing = file.openError() == ENOENT || file.openError() == ENOTDIR;
        result.status = missing ? ReadStatus::missing : ReadStatus::unreadable;
        return result;
    }
    std::string bytes;
    if (!readAll(file, limit, bytes)) {
        result.status = ReadStatus::unreadable;
        return result;
    }
    result.status = ReadStatus::ok;
    result.bytes = std::move(bytes);
    return result;
}

Version readVersion(const std::filesystem::path& path, std::size_t limit) {
    Version version;
    version.path = path;
    version.target = resolveLinks(path);
    // The resolved name, not the link, so the stamp is of the file the bytes came from.
    const RegularFile file(version.target, RegularFile::Links::refuse);
    if (!file.isOpen()) {
        const bool missing = file.openError() == ENOENT || file.openError() == ENOTDIR;
        version.status = missing ? ReadStatus::missing : ReadStatus::unreadable;
        return version;
    }
    if (!readAll(file, limit, version.bytes)) {
        version.bytes.clear();
        version.status = ReadStatus::unreadable;
        return version;
    }
    version.status = ReadStatus::ok;
    version.stamp = file.stamp();
    version.mode = file.mode();
    return version;
}

std::filesystem::path resolveLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // The kernel's own limit on a chain of links.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
            break;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            break;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, Durability durability) {
    const std::filesystem::path target = resolveLinks(path);
    const auto existing = statOf(target);
    TemporaryFile temporary(target);
    if (!temporary.valid() || !temporary.write(bytes)) {
        return false;
    }
    if (existing && !temporary.setMode(existing->st_mode)) {
        return false;
    }
    if (!temporary.finish(durability)) {
        return false;
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        return false;
    }
    temporary.commit();
    return true;
}

Outcome createWithoutReplacing(const std::filesystem::path& path, std::string_view bytes,
                               std::optional<unsigned> mode, Durability durability) {
    TemporaryFile temporary(path);
    if (!temporary.valid() || !temporary.write(bytes) || (mode && !temporary.setMode(*mode)) ||
        !temporary.finish(durability)) {
        return Outcome::failed;
    }
    return commitWithoutReplacing(temporary, path);
}

namespace {

// Whether the path still names the version read: the same final target, stamp and content. The
// content is compared too because a rewrite in place of the same size can land within one tick
// of the file system's clock and leave the stamp as it was.
bool stillTheVersionRead(const Version& read) {
    if (resolveLinks(read.path) != read.target) {
        return false;
    }
    const RegularFile file(read.target, RegularFile::Links::refuse);
    if (!file.isOpen() || file.stamp() != read.stamp) {
        return false;
    }
    std::string bytes;
    return readAll(file, read.bytes.size(), bytes) && bytes == read.bytes;
}

} // namespace

Outcome replaceIfUnchanged(const Version& read, std::string_view bytes, Durability durability) {
    switch (read.status) {
    case ReadStatus::missing:
        return createWithoutReplacing(read.target, bytes, std::nullopt, durability);
    case ReadStatus::unreadable:
        return Outcome::failed;
    case ReadStatus::ok:
        break;
    }
    TemporaryFile temporary(read.target);
    if (!temporary.valid() || !temporary.write(bytes) || !temporary.setMode(read.mode) ||
        !temporary.finish(durability)) {
        return Outcome::failed;
    }
    // Checked after the slow part, right before the rename: this narrows the race with another
    // writer to the instant between the check and the rename, which no lock both programs honour
    // could close.
    if (!stillTheVersionRead(read)) {
        return Outcome::changed;
    }
    if (::rename(temporary.path().c_str(), read.target.c_str()) != 0) {
        return Outcome::failed;
    }
    temporary.commit();
    return Outcome::done;
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool createFolders(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return !error && isFolder(path);
}

bool remove(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) == 0;
}

} // namespace orlavo::Files
