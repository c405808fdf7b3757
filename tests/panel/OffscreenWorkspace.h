#pragma once

#include <memory>

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "model/AppModelFakes.h"
#include "panel/workspace/WorkspaceView.h"

namespace orlavo::test {

// The widget and everything inside it, painted into an image with a transparent background.
inline QImage renderWidget(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A model from the fakes with its workspace view shown offscreen, dark, at the model's panel size.
class OffscreenWorkspace : public ::testing::Test {
  protected:
    // Shows the view for the model the test made from `harness`.
    void showWorkspace() {
        view = std::make_unique<WorkspaceView>(*model);
        view->setSystemAppearance(Appearance::dark);
        resize();
        view->show();
        runEventsFor(10);
    }
    void resize() {
        const Size size = model->panelSize();
        view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
        runEventsFor(5);
    }
    template <typename T> T* find(const char* name) const {
        auto* found = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool shows(const char* name) const {
        const QWidget* widget = find<QWidget>(name);
        return widget != nullptr && widget->isVisibleTo(view.get());
    }

    ModelHarness harness;
    AppModel* model = nullptr;
    std::unique_ptr<WorkspaceView> view;
};

} // namespace orlavo::test
