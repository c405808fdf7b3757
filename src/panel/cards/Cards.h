#pragma once

#include <QWidget>

#include "model/AppModel.h"
#include "panel/cards/BudgetStripContent.h"
#include "panel/controls/Controls.h"
#include "panel/cards/FocusCardContent.h"
#include "panel/cards/OnboardingCardContent.h"

class QLabel;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace orlavo {

class WorkspaceView;

// A card that paints the theme's tile card behind its children and follows the view context.
class CardFrame : public QWidget {
    Q_OBJECT

  public:
    CardFrame(double radius, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double radius_;
    CachedDrawing card_;
};

// The month's AI spending against the monthly budget.
class BudgetStrip : public CardFrame {
    Q_OBJECT

  public:
    explicit BudgetStrip(AppModel& model, QWidget* parent = nullptr);
    const BudgetStripContent& content() const { return content_; }
    QAbstractButton* setBudgetButton() const { return setBudget_; }
    void rebuild();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AppModel& model_;
    BudgetStripContent content_;
    bool built_ = false;
    QAbstractButton* setBudget_ = nullptr;
};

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
    QWidget* ring_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QAbstractButton* main_ = nullptr;
    QAbstractButton* stop_ = nullptr;
};

// Puts the budget strip, the first-run card and the focus card into their places.
void fillCards(WorkspaceView& view, AppModel& model);

} // namespace orlavo
