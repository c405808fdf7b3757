#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QFutureWatcher>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "panel/shelf/ShelfContent.h"
#include "platform/FilePreview.h"

class QAbstractButton;
class QHBoxLayout;
class QMenu;
class QMimeData;
class QScrollArea;
class QVariantAnimation;

namespace orlavo {

class AppModel;
class PreviewWindow;
class WorkspaceView;

// What the shelf asks of the desktop; tests give their own.
struct ShelfActions {
    std::function<void(const std::filesystem::path&)> open;
    std::function<void(const std::filesystem::path&)> showInFolder;

    // The desktop's default application, and its file manager.
    static ShelfActions desktop();
};

// Makes a view a drag source for one file URL, only while there is one.
class DraggableIfPresent : public QObject {
  public:
    DraggableIfPresent(QWidget* content, std::optional<QUrl> url);
    void setUrl(std::optional<QUrl> url) { url_ = std::move(url); }
    // What a drag carries: the file URL; nothing without one.
    std::unique_ptr<QMimeData> payload() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* content_;
    std::optional<QUrl> url_;
    std::optional<QPoint> pressed_;
};

class ShelfView;

// One file on the shelf: icon and name, dimmed when missing; opens on a double-click.
class ShelfItemView : public QWidget {
  public:
    ShelfItemView(ShelfView& shelf, ShelfItemContent content, QWidget* parent = nullptr);
    const ShelfItemContent& content() const { return content_; }
    DraggableIfPresent& draggable() { return *draggable_; }
    // The context menu's entries, in order; the caller owns it.
    QMenu* makeMenu(QWidget* parent);
    // Looks up the file's icon again; painting only draws what was found.
    void resolveIcon();
    static QSize itemSize();
    // Qt sizes fonts in whole pixels: the name (9.5) is set at twice its size and drawn at half scale.
    static QFont nameFont();
    static constexpr double kNameScale = 0.5;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    ShelfView& shelf_;
    ShelfItemContent content_;
    QIcon icon_;
    // The icon drawn at the last painted scale.
    QPixmap pixmap_;
    QString shownName_;
    bool hovering_ = false;
    DraggableIfPresent* draggable_ = nullptr;
};

// The shelf's card: header with "Clear", the row of items or the hint, the drop target and the preview.
class ShelfView : public QWidget {
  public:
    explicit ShelfView(AppModel& model, QWidget* parent = nullptr);
    ~ShelfView() override;

    void setActions(ShelfActions actions) { actions_ = std::move(actions); }
    const ShelfActions& actions() const { return actions_; }
    AppModel& model() { return model_; }

    const ShelfContent& content() const { return content_; }
    bool targeted() const { return targeted_; }
    // The file shown in the preview window while it is open.
    const std::optional<std::filesystem::path>& preview() const { return preview_; }
    void setPreview(std::optional<std::filesystem::path> file);
    PreviewWindow* previewWindow() const { return previewWindow_; }
    std::vector<ShelfItemView*> itemViews() const;
    QAbstractButton* clearButton() const { return clear_; }
    QScrollArea* scrollArea() const { return scroll_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // False when the items were already as built.
    bool rebuild();
    void setTargeted(bool targeted);

    AppModel& model_;
    ShelfActions actions_;
    ShelfContent content_;
    bool built_ = false;
    bool targeted_ = false;
    // 0 idle, 1 targeted; follows `targeted_` with the ease-out.
    double highlight_ = 0;
    QVariantAnimation* highlighting_ = nullptr;
    std::optional<std::filesystem::path> preview_;
    QPointer<PreviewWindow> previewWindow_;
    QAbstractButton* clear_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
};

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

// Puts the shelf in its place of the workspace.
void fillShelf(WorkspaceView& view, AppModel& model);

} // namespace orlavo
