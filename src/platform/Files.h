#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orlavo::Files {

enum class ReadStatus { ok, missing, unreadable };

struct ReadResult {
    ReadStatus status = ReadStatus::missing;
    std::string bytes;
};

inline constexpr std::size_t kDefaultReadLimit = std::size_t{64} << 20;

// What tells one version of a file from the next: a writer that renames another file over it,
// rewrites it in place or deletes and re-creates it changes at least one of these.
struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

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
    std::uint64_t size() const { return stamp_.size; }
    // The file's stamp and permission bits when it was opened.
    const Stamp& stamp() const { return stamp_; }
    unsigned mode() const { return mode_; }

    // Reads up to `count` bytes at `offset`: the count read, 0 at the end, -1 on an error.
    long readAt(std::uint64_t offset, char* into, std::size_t count) const;
    // Appends up to `count` bytes from `offset` to `into`; fewer when the file ends first. False on
    // an error.
    bool appendAt(std::uint64_t offset, std::size_t count, std::string& into) const;

  private:
    int fd_ = -1;
    int error_ = 0;
    Stamp stamp_;
    unsigned mode_ = 0;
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

// One reading of a file that another program may write at any moment, to be replaced later only
// if it is still the same file.
struct Version {
    ReadStatus status = ReadStatus::missing;
    std::string bytes;
    std::filesystem::path path;
    // The file the path resolved to through symbolic links when it was read.
    std::filesystem::path target;
    // Of the file read; only when `status` is ok.
    Stamp stamp;
    unsigned mode = 0;
};

Version readVersion(const std::filesystem::path& path, std::size_t limit = kDefaultReadLimit);

enum class Outcome {
    done,
    // Another writer got there first: the file is no longer the one read, or a new one appeared.
    changed,
    failed,
};

// Writes `bytes` in place of the version read, keeping its permission bits, only while the path
// still resolves to that same file with the same stamp and content; a version read as missing is
// created only while nothing holds the name. Never replaces what another writer put there.
Outcome replaceIfUnchanged(const Version& read, std::string_view bytes, Durability durability);

// Writes a new file in one step, with the permission bits given or, without them, the usual
// default less the umask. An existing file is never replaced (`changed`), and a partial file never
// appears under the name.
Outcome createWithoutReplacing(const std::filesystem::path& path, std::string_view bytes,
                               std::optional<unsigned> mode, Durability durability);

// The final target of a chain of symbolic links, or the path itself when it is not a link.
std::filesystem::path resolveLinks(const std::filesystem::path& path);

bool isFolder(const std::filesystem::path& path);
bool createFolders(const std::filesystem::path& path);
bool remove(const std::filesystem::path& path);

} // namespace orlavo::Files
