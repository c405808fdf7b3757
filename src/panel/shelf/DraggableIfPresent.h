#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QUrl>

class QMimeData;
class QWidget;

namespace orlavo {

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

} // namespace orlavo
