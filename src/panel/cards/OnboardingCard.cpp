/*
 * Builds the first-run card from content made once out of the model's title: a heading, an
 * introduction, one row per principle and a "get started" button that marks the model onboarded.
 * Principle rows pair a drawn symbol with a title and a wrapped detail. Like the focus card, it
 * measures its laid-out height after each resize or show and gives it to the model.
 */
#include "panel/cards/OnboardingCard.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "panel/cards/CardText.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace {

using cards::Text;

// fromStdString reads the bytes as UTF-8.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A symbol glyph in a fixed frame, hidden from accessibility.
class Glyph : public QWidget {
  public:
    // The width is the given frame, and the height is the symbol's drawn height rounded up, so the
    // glyph is never clipped.
    Glyph(std::string symbol, double size, double frame, ColorRole role, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), size_(size), role_(role) {
        setFixedSize(static_cast<int>(frame),
                     static_cast<int>(std::ceil(Symbols::size(symbol_, size_, QFont::DemiBold).height())));
        // Clicks pass through the glyph to whatever lies under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(painter, QRectF(rect()), symbol_, size_, QFont::DemiBold,
                      RoleColor{role_, 1}.resolve(ViewContext::of(this).appearance));
    }

  private:
    std::string symbol_;
    double size_;
    ColorRole role_;
};

} // namespace

// Builds a row with the glyph on the left and the title over a wrapped detail on the right; the
// text column takes all extra width.
QWidget* principle(const PrincipleContent& content, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("principle"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(PrincipleContent::kSpacing));
    layout->addWidget(new Glyph(content.symbol, PrincipleContent::kSymbolSize, PrincipleContent::kSymbolFrame,
                                ColorRole::blue, row),
                      0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(static_cast<int>(PrincipleContent::kTextSpacing));
    texts->addWidget(new Text(qt(content.title),
                              TextStyles::system(PrincipleContent::kTitleSize, QFont::DemiBold),
                              ColorRole::primary, false, row));
    texts->addWidget(new Text(qt(content.detail), TextStyles::caption(), ColorRole::secondary, true, row));
    layout->addLayout(texts, 1);
    return row;
}

OnboardingCard::OnboardingCard(AppModel& model, QWidget* parent)
    : CardFrame(OnboardingCardContent::kRadius, parent), model_(model) {
    setObjectName(QStringLiteral("onboardingCard"));
    // The content is built once here from the model's title and is not rebuilt later.
    const OnboardingCardContent content = OnboardingCardContent::build(model_.title());
    auto* column = new QVBoxLayout(this);
    const int pad = static_cast<int>(OnboardingCardContent::kPadding);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(static_cast<int>(OnboardingCardContent::kSpacing));
    auto* heading = new Text(qt(content.heading),
                             TextStyles::system(OnboardingCardContent::kHeadingSize, QFont::DemiBold),
                             ColorRole::primary, true, this);
    heading->setObjectName(QStringLiteral("onboardingHeading"));
    column->addWidget(heading);
    introduction_ =
        new Text(qt(content.introduction), TextStyles::callout(), ColorRole::secondary, true, this);
    introduction_->setObjectName(QStringLiteral("onboardingIntroduction"));
    column->addWidget(introduction_);
    auto* principles = new QVBoxLayout;
    principles->setSpacing(static_cast<int>(OnboardingCardContent::kPrincipleSpacing));
    for (const PrincipleContent& each : content.principles) {
        principles->addWidget(principle(each, this));
    }
    column->addLayout(principles);
    column->addSpacing(static_cast<int>(OnboardingCardContent::kButtonTopPadding));
    button_ = new ProminentButton(qt(content.button), this);
    button_->setObjectName(QStringLiteral("getStartedButton"));
    // The card itself stays as it is; the click only sets the model's onboarded flag.
    connect(button_, &QAbstractButton::clicked, this, [this] { model_.setOnboarded(true); });
    column->addWidget(button_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void OnboardingCard::resizeEvent(QResizeEvent* event) {
    CardFrame::resizeEvent(event);
    report();
}

void OnboardingCard::showEvent(QShowEvent* event) {
    CardFrame::showEvent(event);
    report();
}

void OnboardingCard::report() {
    // After this layout pass: the model's answer resizes the window, which must not happen inside it.
    QMetaObject::invokeMethod(
        this, [this] { measure(); }, Qt::QueuedConnection);
}

void OnboardingCard::measure() {
    // Wrapped text is as tall as the width it is given.
    if (width() > 0) {
        model_.setMeasuredCardHeight(AppModel::Card::onboarding, layout()->hasHeightForWidth()
                                                                     ? layout()->totalHeightForWidth(width())
                                                                     : layout()->totalSizeHint().height());
    }
}

} // namespace orlavo
