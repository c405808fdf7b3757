#include "platform/FilePreview.h"

#include <algorithm>

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMimeType>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlavo::FilePreview {
namespace {

// Closes the descriptor when the read is done, whatever happened.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

Content unreadable(const char* why) {
    Content content;
    content.error = QString::fromLatin1(why);
    return content;
}

// Up to `limit` bytes from the start; false on a read error.
bool readPrefix(int fd, std::int64_t limit, QByteArray& bytes) {
    bytes.resize(static_cast<qsizetype>(limit));
    std::int64_t done = 0;
    while (done < limit) {
        const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(limit - done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    bytes.resize(static_cast<qsizetype>(done));
    return true;
}

} // namespace

Content read(const std::filesystem::path& given, QSize imageBox) {
    // A link dropped on the shelf previews what it points to; the final name is then opened
    // without following, so a link swapped in later is refused.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(given, error);
    struct stat before {};
    if (error || ::lstat(path.c_str(), &before) != 0) {
        return unreadable("cannot be found");
    }
    if (!S_ISREG(before.st_mode)) {
        return unreadable("not a regular file");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return unreadable("cannot be opened");
    }
    const Descriptor file(fd);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
        opened.st_ino != before.st_ino) {
        return unreadable("not a regular file");
    }

    Content content;
    content.size = opened.st_size;
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(QFile::decodeName(path.c_str()), QMimeDatabase::MatchExtension);
    content.mimeType = mime.name();

    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(mime.name().toLatin1());
    const QByteArray format = formats.isEmpty() ? QByteArray() : formats.first();
    if (!format.isEmpty()) {
        QFile device;
        if (device.open(file.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            QImageReader reader(&device, format);
            reader.setAllocationLimit(kAllocationLimitMegabytes);
            const QSize size = reader.size();
            const std::int64_t pixels = std::int64_t{size.width()} * size.height();
            if (size.isValid() && pixels > 0 && pixels <= kImagePixelLimit) {
                QSize scaled = size;
                if (imageBox.isValid() &&
                    (size.width() > imageBox.width() || size.height() > imageBox.height())) {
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
        QByteArray bytes;
        if (!readPrefix(file.get(), kTextLimit, bytes)) {
            return unreadable("cannot be read");
        }
        content.kind = Content::Kind::text;
        content.truncated = content.size > static_cast<std::int64_t>(bytes.size());
        content.text = QString::fromUtf8(bytes);
        return content;
    }

    content.kind = Content::Kind::other;
    return content;
}

} // namespace orlavo::FilePreview
