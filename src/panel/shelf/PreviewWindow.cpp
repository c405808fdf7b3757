/*
 * A window that previews one file. It opens at once with a placeholder of the file's icon and
 * name, and hands the reading to the global thread pool through a shared promise that a future
 * watcher observes. When the watcher reports a result, present swaps the placeholder for an image,
 * a read-only text, or the icon, name and a detail line. Destroying the window cancels the future,
 * and closing calls the closed callback once.
 */
#include "panel/shelf/PreviewWindow.h"

#include <memory>
#include <utility>

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include "core/OutsideText.h"
#include "panel/shelf/ShelfText.h"

namespace orlavo {

using shelf::qt;

namespace {

// The file's icon by its name, and its name, centred one above the other.
void addIconAndName(QVBoxLayout& column, const std::filesystem::path& file, const QString& name) {
    // The labels are parented to the widget that owns the column, which is the placeholder or the
    // window.
    QWidget* parent = column.parentWidget();
    // Matched by the name's extension only, so nothing reads the file's bytes on the main thread.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(qt(file), QMimeDatabase::MatchExtension);
    // Falls back to the generic icon when the theme has none for the exact type.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    auto* iconLabel = new QLabel(parent);
    iconLabel->setPixmap(icon.pixmap(64, 64));
    iconLabel->setAlignment(Qt::AlignCenter);
    column.addWidget(iconLabel);
    auto* nameLabel = new QLabel(name, parent);
    nameLabel->setObjectName(QStringLiteral("previewName"));
    // Plain text, so a file name is never taken as markup.
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setAlignment(Qt::AlignCenter);
    column.addWidget(nameLabel);
}

} // namespace

PreviewWindow::PreviewWindow(const std::filesystem::path& file, std::function<void()> open, QWidget* parent,
                             Reader reader)
    : QWidget(parent, Qt::Window), file_(file),
      name_(qt(OutsideText::isolated(file.filename().native(), OutsideText::kFileNameLength))),
      open_(std::move(open)) {
    setObjectName(QStringLiteral("shelfPreview"));
    // The window frees itself when closed; no owner has to delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(name_);

    // Until the content is read: the file's icon and name.
    auto* column = new QVBoxLayout(this);
    placeholder_ = new QWidget(this);
    // The placeholder gets its own layout, so present removes the icon and name by deleting one
    // widget.
    addIconAndName(*new QVBoxLayout(placeholder_), file_, name_);
    column->addWidget(placeholder_);

    // A large image takes a second or more to decode: never on the main thread.
    auto promise = std::make_shared<QPromise<FilePreview::Content>>();
    reading_ = new QFutureWatcher<FilePreview::Content>(this);
    connect(reading_, &QFutureWatcherBase::finished, this, [this] {
        // A cancelled read finishes without a result, and then nothing is presented.
        if (reading_->future().resultCount() > 0) {
            present(reading_->result());
        }
    });
    reading_->setFuture(promise->future());
    // The reader's box is in device pixels: at a ratio of 2 it is 1440 by 1080.
    const QSize box = QSize(720, 540) * devicePixelRatioF();
    QThreadPool::globalInstance()->start([promise, reader = std::move(reader), file, box] {
        promise->start();
        // A read cancelled before the worker starts never calls the reader.
        if (!promise->isCanceled()) {
            promise->addResult(reader(file, box));
        }
        // Finished in every case, so the watcher's finished signal is always emitted.
        promise->finish();
    });
}

PreviewWindow::~PreviewWindow() {
    reading_->future().cancel();
}

void PreviewWindow::present(const FilePreview::Content& content) {
    // Deleting the placeholder also takes it out of the column before the content is added.
    delete std::exchange(placeholder_, nullptr);
    loaded_ = true;
    auto* column = static_cast<QVBoxLayout*>(layout());
    switch (content.kind) {
    case FilePreview::Content::Kind::image: {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("previewImage"));
        QPixmap pixmap = QPixmap::fromImage(content.image);
        // Tagged with the window's ratio, so the pixmap shows at its logical size rather than
        // enlarged.
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        image->setPixmap(pixmap);
        image->setAlignment(Qt::AlignCenter);
        column->addWidget(image);
        // The window fits itself to the image; text gets a fixed size instead.
        adjustSize();
        break;
    }
    case FilePreview::Content::Kind::text: {
        auto* text = new QPlainTextEdit(this);
        text->setObjectName(QStringLiteral("previewText"));
        text->setReadOnly(true);
        text->setPlainText(content.text);
        column->addWidget(text);
        resize(560, 420);
        break;
    }
    case FilePreview::Content::Kind::other:
    case FilePreview::Content::Kind::unreadable: {
        addIconAndName(*column, file_, name_);
        // For a readable file the detail is its size in the locale's units; for an unreadable one
        // it is the reader's error.
        const QString detail = content.kind == FilePreview::Content::Kind::other
                                   ? QLocale().formattedDataSize(content.size)
                                   : content.error;
        auto* detailLabel = new QLabel(detail, this);
        detailLabel->setObjectName(QStringLiteral("previewDetail"));
        detailLabel->setTextFormat(Qt::PlainText);
        detailLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(detailLabel);
        // Only a readable file offers Open; an unreadable one shows no button.
        if (content.kind == FilePreview::Content::Kind::other) {
            auto* button = new QPushButton(QStringLiteral("Open"), this);
            button->setObjectName(QStringLiteral("previewOpen"));
            connect(button, &QPushButton::clicked, this, [this] { open_(); });
            column->addWidget(button, 0, Qt::AlignCenter);
        }
        break;
    }
    }
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // Exchanged for an empty function, so the callback runs at most once even if close events
    // repeat.
    if (auto closed = std::exchange(closed_, {})) {
        closed();
    }
    QWidget::closeEvent(event);
}

} // namespace orlavo
