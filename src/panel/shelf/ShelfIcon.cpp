/*
 * Captures a file's MIME icon names and stat data once on a worker thread. The GUI thread later
 * builds the QIcon from that capture alone, trying the theme's specific icon, then its generic
 * one, then Qt's file icon provider. Equality lets a caller keep an icon it already drew.
 */
#include "panel/shelf/ShelfIcon.h"

#include <QFile>
#include <QFileIconProvider>
#include <QMimeDatabase>

namespace orlavo::ShelfIcon {

bool Source::operator==(const Source& other) const {
    return iconName == other.iconName && genericIconName == other.genericIconName &&
           info.filePath() == other.info.filePath() && info.isDir() == other.info.isDir() &&
           info.isSymLink() == other.info.isSymLink();
}

Source source(const std::filesystem::path& file) {
    Source source;
    // The native path bytes are decoded with Qt's local file-name encoding, so names that are not
    // valid UTF-8 still map to the right file.
    source.info = QFileInfo(QFile::decodeName(QByteArray::fromStdString(file.native())));
    // Kept with the info, so the GUI thread reads what was found here.
    source.info.stat();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(source.info);
    source.iconName = type.iconName();
    source.genericIconName = type.genericIconName();
    return source;
}

QIcon of(const Source& source) {
    const QIcon themed = QIcon::fromTheme(source.iconName, QIcon::fromTheme(source.genericIconName));
    // A theme lacking both names gives a null icon, and the provider then picks a file or folder
    // icon from the stored info.
    if (!themed.isNull()) {
        return themed;
    }
    return QFileIconProvider().icon(source.info);
}

} // namespace orlavo::ShelfIcon
