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
    size_ = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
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
    // Read to the end, not to the size: files under /proc report none.
    std::string bytes;
    constexpr std::size_t kChunk = 65536;
    while (true) {
        const std::size_t before = bytes.size();
        if (!file.appendAt(before, kChunk, bytes)) {
            result.status = ReadStatus::unreadable;
            return result;
        }
        if (bytes.size() > limit) {
            result.status = ReadStatus::unreadable;
            return result;
        }
        if (bytes.size() < before + kChunk) {
            break;
        }
    }
    result.status = ReadStatus::ok;
    result.bytes = std::move(bytes);
    return result;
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

bool copyWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination) {
    const auto info = statOf(source);
    if (!info) {
        return false;
    }
    const ReadResult content = read(source);
    if (content.status != ReadStatus::ok) {
        return false;
    }
    TemporaryFile temporary(destination);
    if (!temporary.valid() || !temporary.write(content.bytes) || !temporary.setMode(info->st_mode) ||
        !temporary.finish(Durability::flushed)) {
        return false;
    }
    // A complete copy takes the name only if nothing holds it yet.
    if (::renameat2(AT_FDCWD, temporary.path().c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) ==
        0) {
        temporary.commit();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // File systems without the no-replace rename still refuse to link over an existing name.
    return ::link(temporary.path().c_str(), destination.c_str()) == 0;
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
