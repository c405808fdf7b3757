#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <QImage>
#include <QSize>
#include <QString>

namespace orlavo::FilePreview {

// At most this much of a text file is read.
inline constexpr std::int64_t kTextLimit = 64 * 1024;
// Images beyond this many pixels are not decoded: a small file can claim a huge canvas.
inline constexpr std::int64_t kImagePixelLimit = 64LL * 1024 * 1024;
// What a decoder may allocate for one image.
inline constexpr int kAllocationLimitMegabytes = 256;

struct Content {
    enum class Kind { image, text, other, unreadable };

    Kind kind = Kind::unreadable;
    // Scaled to fit the box the caller gave.
    QImage image;
    // Plain text, at most kTextLimit bytes of the file.
    QString text;
    bool truncated = false;
    // In bytes, from the opened file.
    std::int64_t size = 0;
    QString mimeType;
    // Why nothing was read ("not a regular file", "cannot be opened", ...), for unreadable.
    QString error;
};

// Reads what a preview shows of the file. Only a regular file is ever opened, without following
// a final symbolic link and without blocking, and it is checked again once open, so a FIFO,
// device or folder put in its place meanwhile is never read. The kind comes from the file name.
Content read(const std::filesystem::path& path, QSize imageBox);

} // namespace orlavo::FilePreview
