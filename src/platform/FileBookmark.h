#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orlavo {

// A reference to a file that survives a rename within its folder: the path plus the file's
// device and inode.
struct FileBookmark {
    // Absolute, without dot segments.
    std::filesystem::path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // Nothing when there is no file at the path (a link counts as itself).
    static std::optional<FileBookmark> make(const std::filesystem::path& path);

    // The stored form: "OBM1", the device and the inode as 64-bit little-endian numbers, then the
    // path's bytes.
    std::string data() const;
    static std::optional<FileBookmark> fromData(std::string_view data);

    // The path while something exists there; else the entry of the original folder with the same
    // device and inode (the file was renamed in place); else nothing.
    std::optional<std::filesystem::path> resolve() const;

    friend bool operator==(const FileBookmark&, const FileBookmark&) = default;
};

} // namespace orlavo
