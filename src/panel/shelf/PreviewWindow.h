#pragma once

#include <filesystem>
#include <functional>

#include <QFutureWatcher>
#include <QSize>
#include <QWidget>

#include "platform/FilePreview.h"

namespace orlavo {

// Our own preview: an image, the start of a text, or the file's icon, name, size and "Open". The
// window shows at once with the file's icon and name; the file is read and decoded on a worker
// thread, and its content replaces them when it is ready.
class PreviewWindow : public QWidget {
  public:
    using Reader = std::function<FilePreview::Content(const std::filesystem::path&, QSize)>;

    PreviewWindow(const std::filesystem::path& file, std::function<void()> open, QWidget* parent = nullptr,
                  Reader reader = FilePreview::read);
    ~PreviewWindow() override;
    const std::filesystem::path& file() const { return file_; }
    // The file's content has arrived and is shown.
    bool loaded() const { return loaded_; }
    // Called once when the window closes.
    void setClosed(std::function<void()> closed) { closed_ = std::move(closed); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void present(const FilePreview::Content& content);

    std::filesystem::path file_;
    QString name_;
    std::function<void()> open_;
    std::function<void()> closed_;
    // The read on the worker; cancelled with the window, so a read not yet started never runs.
    QFutureWatcher<FilePreview::Content>* reading_ = nullptr;
    QWidget* placeholder_ = nullptr;
    bool loaded_ = false;
};

} // namespace orlavo
