#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlavo::Files {

enum class ReadStatus { ok, missing, unreadable };

struct ReadResult {
    ReadStatus status = ReadStatus::missing;
    std::string bytes;
};

inline constexpr std::size_t kDefaultReadLimit = std::size_t{64} << 20;

// A file opened for reading only when it is a regular file: a FIFO or a device under a watched
// name is never opened for real (it could block, or never end).
class RegularFile {
  public:
    enum class Links { follow, refuse };

    explicit RegularFile(const std::filesystem::path& path, Links links = Links::follow);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // For readers that take a descriptor; it stays this object's.
    int descriptor() const { return fd_; }
    // Why it isn't open: the error of the open, or EINVAL for a file that isn't regular.
    int openError() const { return error_; }
    // The size when it was opened.
    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes at `offset`: the count read, 0 at the end, -1 on an error.
    long readAt(std::uint64_t offset, char* into, std::size_t count) const;
    // Appends up to `count` bytes from `offset` to `into`; fewer when the file ends first. False on
    // an error.
    bool appendAt(std::uint64_t offset, std::size_t count, std::string& into) const;

  private:
    int fd_ = -1;
    int error_ = 0;
    std::uint64_t size_ = 0;
};

// Reads a whole regular file. A file that is absent is `missing`; one that exists but can't be
// read in full (permissions, I/O error, not a regular file, larger than the limit) is `unreadable`,
// so callers never mistake it for an empty file.
ReadResult read(const std::filesystem::path& path, std::size_t limit = kDefaultReadLimit);

enum class Durability {
    // Flushed to the disk before it replaces the old file: for the user's own files.
    flushed,
    // Replaced atomically but not flushed: for files rewritten often that can be rebuilt.
    relaxed,
};

// Replaces the file in one step through a unique temporary file in the same folder. A symbolic
// link is written through: its final target is replaced and the link stays. The new file keeps
// the old one's permission bits; a new file gets the usual default less the umask.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, Durability durability);

// Copies a regular file to a new name with the same permission bits. An existing destination
// is never replaced, and a partial copy never appears under the destination's name.
bool copyWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

// The final target of a chain of symbolic links, or the path itself when it is not a link.
std::filesystem::path resolveLinks(const std::filesystem::path& path);

bool isFolder(const std::filesystem::path& path);
bool createFolders(const std::filesystem::path& path);
bool remove(const std::filesystem::path& path);

} // namespace orlavo::Files
