#include "panel/shelf/ShelfIcon.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

#include "model/AppModel.h"

namespace orlavo::ShelfIcon {

QIcon of(const ShelfItem& item) {
    const auto file = AppModel::resolve(item);
    if (!file) {
        return {};
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(file->native()));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!themed.isNull()) {
        return themed;
    }
    return QFileIconProvider().icon(QFileInfo(path));
}

} // namespace orlavo::ShelfIcon
