/*
 * Reads what a preview needs from a file. It resolves links and then opens only a regular file. It
 * guesses the MIME type from the name alone and then picks the first case that applies: a
 * decodable image scaled into the caller's box, up to kTextLimit bytes of plain text, or "other".
 * Failures become an unreadable Content that carries a short reason.
 */
#include "platform/FilePreview.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMimeType>

#include "platform/Files.h"

namespace orlavo::FilePreview {
namespace {

Content unreadable(const char* why) {
    Content content;
    // kind keeps its default of unreadable, so only error needs setting.
    content.error = QString::fromLatin1(why);
    return content;
}

} // namespace

Content read(const std::filesystem::path& given, QSize imageBox) {
    // A link dropped on the shelf previews what it points to; the final name is then opened
    // without following, so a link swapped in later is refused.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(given, error);
    if (error) {
        return unreadable("cannot be found");
    }
    // Opened without blocking and checked on the open descriptor: a FIFO or device is never read.
    const Files::RegularFile file(path, Files::RegularFile::Links::refuse);
    if (!file.isOpen()) {
        // RegularFile reports EINVAL when the opened file isn't regular.
        return unreadable(file.openError() == EINVAL ? "not a regular file" : "cannot be opened");
    }

    Content content;
    content.size = static_cast<std::int64_t>(file.size());
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(QFile::decodeName(path.c_str()), QMimeDatabase::MatchExtension);
    content.mimeType = mime.name();

    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(mime.name().toLatin1());
    // If Qt has no reader for this type, the empty format sends the file on to the text check.
    const QByteArray format = formats.isEmpty() ? QByteArray() : formats.first();
    if (!format.isEmpty()) {
        QFile device;
        // DontCloseHandle leaves the descriptor owned by file, which closes it itself.
        if (device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            QImageReader reader(&device, format);
            reader.setAllocationLimit(kAllocationLimitMegabytes);
            // This reads only the header; the size is invalid when the header gives none.
            const QSize size = reader.size();
            // 64-bit product, so 100000 × 100000 = 10^10 cannot overflow int.
            const std::int64_t pixels = std::int64_t{size.width()} * size.height();
            if (size.isValid() && pixels > 0 && pixels <= kImagePixelLimit) {
                QSize scaled = size;
                if (imageBox.isValid() &&
                    (size.width() > imageBox.width() || size.height() > imageBox.height())) {
                    // 4000×3000 into 400×400 gives 400×300. 10000×1 into 100×100 would give 100×0,
                    // which expandedTo lifts to 100×1.
                    scaled = size.scaled(imageBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
                }
                reader.setScaledSize(scaled);
                QImage image;
                if (reader.read(&image)) {
                    content.kind = Content::Kind::image;
                    content.image = std::move(image);
                    return content;
                }
            }
        }
        // An image too large or broken shows as any other file.
        content.kind = Content::Kind::other;
        return content;
    }

    if (mime.inherits(QStringLiteral("text/plain"))) {
        std::string bytes;
        // Stops early at the end of the file, so a short file yields all its bytes.
        if (!file.appendAt(0, static_cast<std::size_t>(kTextLimit), bytes)) {
            return unreadable("cannot be read");
        }
        content.kind = Content::Kind::text;
        // The size is taken at open, so a 100000-byte file gives 65536 bytes read and sets
        // truncated.
        content.truncated = content.size > static_cast<std::int64_t>(bytes.size());
        content.text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return content;
    }

    content.kind = Content::Kind::other;
    return content;
}

} // namespace orlavo::FilePreview
