#pragma once

#include <cstddef>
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
