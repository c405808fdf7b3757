/*
 * Converts shelf strings to QString, decoding file paths with Qt's local file-name encoding.
 */
#include "panel/shelf/ShelfText.h"

#include <QFile>

namespace orlavo::shelf {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QString qt(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

} // namespace orlavo::shelf
