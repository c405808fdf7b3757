/*
 * Declares the budget card. It keeps a BudgetStripContent built from the AppModel and paints that
 * content over the card frame. It exposes the content and the "Set budget" button, and rebuild
 * refreshes both from the model.
 */
#pragma once

#include "model/AppModel.h"
#include "panel/cards/BudgetStripContent.h"
#include "panel/cards/CardFrame.h"
#include "panel/controls/TextButton.h"

namespace orlavo {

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
    TextButton* setBudget_ = nullptr;
};

} // namespace orlavo
