#pragma once

#include <filesystem>

#include <QFileInfo>
#include <QIcon>
#include <QString>

namespace orlavo::ShelfIcon {

// What a file's icon is drawn from, read from the disk once: the file's type by its name and
// content, and what kind of entry it is.
struct Source {
    QString iconName;
    QString genericIconName;
    QFileInfo info;

    // The same icon would be drawn; compares what was read, reading nothing.
    bool operator==(const Source& other) const;
};

// Reads the file and its folder entry: call it on a worker thread.
Source source(const std::filesystem::path& file);

// The icon of the file's type as the desktop's icon theme draws it, else a plain file or folder
// icon; built from what `source` read, without looking at the file again.
QIcon of(const Source& source);

} // namespace orlavo::ShelfIcon
