/*
 * Turns a path into a stored reference of absolute path, device and inode, and turns that
 * reference back into a path. make records the identity with lstat, and data writes it as the
 * magic, two 8-byte little-endian numbers and then the path's bytes. fromData checks and parses
 * exactly that layout. resolve tries the stored path first. When nothing is there, it scans the
 * stored parent folder for an entry with the same device and inode.
 */
#include "platform/FileBookmark.h"

#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace orlavo {

namespace {

constexpr std::string_view kMagic = "OBM1";
// 4 magic bytes plus two 8-byte numbers, 20 in all; the path starts right after them.
constexpr std::size_t kHeaderSize = kMagic.size() + 16;
constexpr decltype(statfs::f_type) kOverlayMagic = 0x794c7630;

void appendNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        // Byte i holds bits 8i to 8i+7: 0x0102 is written as 02 01 followed by six zero bytes.
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

std::uint64_t readNumber(std::string_view bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        // The caller must pass at least 8 bytes. The unsigned char cast stops a byte of 0x80 or
        // more from sign-extending and setting every higher bit.
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return value;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::optional<FileBookmark> FileBookmark::make(const std::filesystem::path& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    // lexically_normal drops "." and ".." without consulting the disk, so "a/../b" becomes
    // "<cwd>/b" even when "a" is a link.
    std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (error) {
        return std::nullopt;
    }
    // "/a/b/" names the same file as "/a/b".
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();
    }
    struct stat info {};
    // lstat records a link's own identity, which matches resolve's AT_SYMLINK_NOFOLLOW comparison.
    if (::lstat(absolute.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileBookmark{absolute, static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::string FileBookmark::data() const {
    std::string out(kMagic);
    appendNumber(out, device);
    appendNumber(out, inode);
    out += path.native();
    return out;
}

std::optional<FileBookmark> FileBookmark::fromData(std::string_view data) {
    // "<=" also rejects data with an empty path.
    if (data.size() <= kHeaderSize || data.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    const std::string_view pathBytes = data.substr(kHeaderSize);
    // An embedded NUL would silently cut the path at c_str(), and only absolute paths are
    // accepted.
    if (pathBytes.find('\0') != std::string_view::npos || pathBytes.front() != '/') {
        return std::nullopt;
    }
    return FileBookmark{std::filesystem::path(std::string(pathBytes)), readNumber(data.substr(kMagic.size())),
                        readNumber(data.substr(kMagic.size() + 8))};
}

std::optional<std::filesystem::path> FileBookmark::resolve() const {
    struct stat info {};
    // The identity is not compared here, so any file now at the path is returned as is.
    if (::stat(path.c_str(), &info) == 0) {
        return path;
    }
    const std::filesystem::path folder = path.parent_path();
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return std::nullopt;
    }
    // The stream owns the descriptor from here on.
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folderFd));
    if (!dir) {
        ::close(folderFd);
        return std::nullopt;
    }
    // The listing's inode numbers spare a stat per entry; overlay file systems may list other
    // numbers than stat gives, so there every entry is asked.
    struct statfs volume {};
    // If fstatfs fails, the listed numbers are not trusted and every entry is asked.
    const bool listedInodesHold = ::fstatfs(folderFd, &volume) == 0 && volume.f_type != kOverlayMagic;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        if (listedInodesHold && static_cast<std::uint64_t>(entry->d_ino) != inode) {
            continue;
        }
        struct stat candidate {};
        if (::fstatat(folderFd, entry->d_name, &candidate, AT_SYMLINK_NOFOLLOW) == 0 &&
            static_cast<std::uint64_t>(candidate.st_dev) == device &&
            static_cast<std::uint64_t>(candidate.st_ino) == inode) {
            // The first match in listing order wins, such as when two hard links in the folder
            // share the inode.
            return folder / entry->d_name;
        }
    }
    return std::nullopt;
}

} // namespace orlavo
