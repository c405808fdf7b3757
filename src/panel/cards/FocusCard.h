/*
 * Declares the focus timer card, which keeps its last built content, builds its widgets once and
 * reports its height to the model.
 */
#pragma once

#include "model/AppModel.h"
#include "panel/cards/CardFrame.h"
#include "panel/cards/FocusCardContent.h"

class QAbstractButton;
class QLabel;

namespace orlavo {

// The focus timer card; its buttons act on the model's clock.
class FocusCard : public CardFrame {
    Q_OBJECT

  public:
    explicit FocusCard(AppModel& model, QWidget* parent = nullptr);
    const FocusCardContent& content() const { return content_; }
    QWidget* ring() const { return ring_; }
    QAbstractButton* mainButton() const { return main_; }
    QAbstractButton* stopButton() const { return stop_; }
    void rebuild();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void press(FocusCardContent::Action action);
    void report();
    void measure();

    AppModel& model_;
    FocusCardContent content_;
    bool built_ = false;
    // Typed as a plain QWidget; rebuild casts it back to the ring type it is built as.
    QWidget* ring_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QAbstractButton* main_ = nullptr;
    QAbstractButton* stop_ = nullptr;
};

} // namespace orlavo
