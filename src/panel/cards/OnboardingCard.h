#pragma once

#include "model/AppModel.h"
#include "panel/cards/CardFrame.h"
#include "panel/cards/OnboardingCardContent.h"

class QAbstractButton;
class QLabel;

namespace orlavo {

// One row of the first-run card.
QWidget* principle(const PrincipleContent& content, QWidget* parent);

// The first-run card shown until "Get started"; reports its laid-out height to the model.
class OnboardingCard : public CardFrame {
    Q_OBJECT

  public:
    explicit OnboardingCard(AppModel& model, QWidget* parent = nullptr);
    QAbstractButton* button() const { return button_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void report();
    void measure();

    AppModel& model_;
    QLabel* introduction_ = nullptr;
    QAbstractButton* button_ = nullptr;
};

} // namespace orlavo
