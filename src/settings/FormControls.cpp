/*
 * Provides the settings window's hand-drawn controls and the helpers that colour labels by role. A
 * label keeps its ColorRole in a dynamic property, so applyRoles can resolve every such label
 * again after the appearance changes. Each painter resolves its theme colours from the nearest
 * view context at paint time. MinutesSlider holds minutes as hundredths in an integer QSlider, and
 * registers once per process an accessibility factory that presents it to screen readers as
 * minutes with its spoken text. SettingLabelView and SwatchButton take their content from row
 * values and can be refreshed in place through showContent.
 */
#include "settings/FormControls.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

Appearance appearanceOf(const QWidget* widget) {
    return ViewContext::of(widget).appearance;
}

QColor roleColor(const QWidget* widget, RoleColor color) {
    return color.resolve(appearanceOf(widget));
}

QLabel* plainLabel(const std::string& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

namespace {

// Holds a label's role as an int; its presence is what marks a label for applyRoles.
constexpr const char* kRoleProperty = "orlavoRole";

void resolveRole(QLabel* label) {
    // The role is read back from the property, so a later resolve needs nothing but the label
    // itself.
    const auto role = static_cast<ColorRole>(label->property(kRoleProperty).toInt());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, roleColor(label, {role, 1.0}));
    label->setPalette(palette);
}

} // namespace

void setRole(QLabel* label, ColorRole role) {
    // Storing the role before resolving lets applyRoles find this label again after an appearance
    // change.
    label->setProperty(kRoleProperty, static_cast<int>(role));
    resolveRole(label);
}

void applyRoles(QWidget* root) {
    // findChildren searches recursively, so labels at any depth under root are covered; labels
    // without the property keep their palette.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->property(kRoleProperty).isValid()) {
            resolveRole(label);
        }
    }
}

SwitchControl::SwitchControl(QWidget* parent) : QAbstractButton(parent) {
    // Checkable so that clicks and Space toggle the state that paintEvent draws; strong focus lets
    // it take focus by Tab and by click.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SwitchControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves a one-pixel margin around the track, so a stroke along the track's edge, such as the
    // focus ring, has room inside the widget.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    const Appearance appearance = appearanceOf(this);
    const QColor on = Theme::blueDeep().resolve(appearance);
    const QColor off = Theme::withOpacity(Theme::primary().resolve(appearance), 0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on : off);
    painter.drawRoundedRect(track, radius, radius);
    // The knob sits two pixels inside the track on every side: at the 38×22 size hint the track
    // runs from x 1 to 37 and is 20 high, so the knob is 16 wide, at x 3 when off and at x 19 when
    // on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withOpacity(on, KeyboardFocus::kRingOpacity), KeyboardFocus::kRingWidth));
        painter.drawRoundedRect(track, radius, radius);
    }
}

namespace {

// Presents a MinutesSlider to assistive technology as a slider whose values are minutes,
// converting the internal hundredths by kScale.
class MinutesSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit MinutesSliderAccessible(MinutesSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    // Answers the value interface with this object; every other interface comes from the widget
    // base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        // The Value text is the slider's spoken text, for example "25 minutes", not a number
        // derived from the hundredths.
        return type == QAccessible::Value ? slider()->valueText() : QAccessibleWidget::text(type);
    }
    QVariant currentValue() const override { return slider()->minutes(); }
    // As a move of the thumb would, so the model rounds it the same way.
    void setCurrentValue(const QVariant& value) override { slider()->setMinutes(value.toDouble()); }
    // Range and step are converted back from hundredths: a slider built for 5 to 120 minutes holds
    // 500 to 12000 and reports 5 and 120, and its step of 100 reports 1 minute.
    QVariant maximumValue() const override { return double(slider()->maximum()) / MinutesSlider::kScale; }
    QVariant minimumValue() const override { return double(slider()->minimum()) / MinutesSlider::kScale; }
    QVariant minimumStepSize() const override {
        return double(slider()->singleStep()) / MinutesSlider::kScale;
    }

  private:
    MinutesSlider* slider() const { return static_cast<MinutesSlider*>(object()); }
};

// Qt asks the installed factories for an object's accessible interface; returning null for
// anything that is not a MinutesSlider lets Qt go on to its other factories.
QAccessibleInterface* accessibleMinutes(const QString&, QObject* object) {
    if (auto* slider = qobject_cast<MinutesSlider*>(object)) {
        return new MinutesSliderAccessible(slider);
    }
    return nullptr;
}

} // namespace

MinutesSlider::MinutesSlider(double minimum, double maximum, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    // The function-local static runs the installation only once per process, however many sliders
    // are built; the flag exists only to trigger it.
    static const bool accessible = [] {
        QAccessible::installFactory(&accessibleMinutes);
        return true;
    }();
    Q_UNUSED(accessible);
    // Bounds are rounded to the nearest hundredth, so 5 and 120 minutes become 500 and 12000.
    setRange(static_cast<int>(std::lround(minimum * kScale)),
             static_cast<int>(std::lround(maximum * kScale)));
    // One arrow-key step moves a whole minute, 100 hundredths.
    setSingleStep(kScale);
}

double MinutesSlider::minutes() const {
    // An internal 2550 reads as 25.5 minutes.
    return double(value()) / kScale;
}

void MinutesSlider::setMinutes(double minutes) {
    // Rounds to the nearest hundredth, and QSlider clamps the result into its range, so 25.504
    // becomes 2550.
    setValue(static_cast<int>(std::lround(minutes * kScale)));
}

void MinutesSlider::setValueText(const QString& text) {
    // An unchanged text returns early, so screen readers are not told of a change that did not
    // happen.
    if (text == valueText_) {
        return;
    }
    valueText_ = text;
    // The event carries minutes, matching what currentValue reports, not the internal hundredths.
    QAccessibleValueChangeEvent changed(this, minutes());
    QAccessible::updateAccessibility(&changed);
}

SymbolView::SymbolView(std::string symbol, double pointSize, QFont::Weight weight, ColorRole color,
                       double width, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), pointSize_(pointSize), weight_(weight), color_(color),
      width_(width) {
    setAccessibleName({});
    // No focus, so Tab passes over the decorative symbol.
    setFocusPolicy(Qt::NoFocus);
}

void SymbolView::setSymbol(std::string symbol) {
    if (symbol != symbol_) {
        symbol_ = std::move(symbol);
        update();
    }
}

QSize SymbolView::sizeHint() const {
    const QSizeF size = Symbols::size(symbol_, pointSize_, weight_);
    // The width is at least width_, so rows with different symbols line up; both sizes round up to
    // whole pixels, so a symbol 22.4 wide in a 20 frame gives 23.
    return QSize(static_cast<int>(std::ceil(std::max(width_, size.width()))),
                 static_cast<int>(std::ceil(size.height())));
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Symbols::draw(painter, QRectF(rect()), symbol_, pointSize_, weight_, roleColor(this, {color_, 1.0}));
}

SettingLabelView::SettingLabelView(const SettingLabel& label, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(SettingLabel::kSpacing));
    // The symbol sits in a fixed-width frame, so titles start at the same x whatever their symbol.
    symbol_ = new SymbolView(label.symbol, SettingLabel::kSymbolSize, QFont::Medium, label.symbolColor,
                             SettingLabel::kSymbolFrameWidth, this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(static_cast<int>(SettingLabel::kTextSpacing));
    title_ = plainLabel(label.title, TextStyles::body(), this);
    detail_ = plainLabel(label.detail, TextStyles::caption(), this);
    detail_->setWordWrap(true);
    // Only the detail gets a role, so applyRoles recolours it after an appearance change; the
    // title keeps its palette's text colour.
    setRole(detail_, label.detailColor);
    column->addWidget(title_);
    column->addWidget(detail_);
    row->addLayout(column, 1);
}

// Refreshes symbol and texts in place; the detail's colour role stays the one set at construction.
void SettingLabelView::showContent(const SettingLabel& label) {
    symbol_->setSymbol(label.symbol);
    title_->setText(QString::fromStdString(label.title));
    detail_->setText(QString::fromStdString(label.detail));
}

SwatchButton::SwatchButton(const ThemeSwatch& swatch, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Construction goes through showContent, so the first display and later refreshes set the same
    // state.
    showContent(swatch);
}

void SwatchButton::showContent(const ThemeSwatch& swatch) {
    swatch_ = swatch;
    setChecked(swatch.selected);
    // Escaped because Qt may treat tooltip text as rich text; markup-like characters in the
    // description then show literally.
    setToolTip(QString::fromStdString(swatch.description).toHtmlEscaped());
    setAccessibleName(QString::fromStdString(swatch.accessibleName));
    setText(QString::fromStdString(swatch.name));
    update();
}

QSize SwatchButton::sizeHint() const {
    // Two pixels beside the card for the focus ring and 24 below it for the name.
    return {static_cast<int>(ThemePickerRow::kSwatchWidth) + 4,
            static_cast<int>(ThemePickerRow::kSwatchHeight) + 24};
}

void SwatchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(this);
    // The card is centred horizontally and starts 2 pixels down, leaving room for the focus ring
    // above it.
    const QRectF card((width() - ThemePickerRow::kSwatchWidth) / 2, 2, ThemePickerRow::kSwatchWidth,
                      ThemePickerRow::kSwatchHeight);
    const double radius = ThemePickerRow::kSwatchRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::swatch(swatch_.theme, appearance, card));
    painter.drawRoundedRect(card, radius, radius);

    // The miniature island hangs from the swatch's top edge, square on top and round below.
    const QRectF island(card.center().x() - ThemePickerRow::kIslandWidth / 2, card.top(),
                        ThemePickerRow::kIslandWidth, ThemePickerRow::kIslandHeight);
    QPainterPath islandPath;
    islandPath.addRoundedRect(island, ThemePickerRow::kIslandRadius, ThemePickerRow::kIslandRadius);
    // Adding the top half as a plain rectangle squares the upper corners; simplified() unites the
    // overlapping pieces into one outline, since under the path's default odd-even fill the
    // overlap would otherwise stay empty.
    islandPath.addRect(island.adjusted(0, 0, 0, -island.height() / 2));
    // Keeps the island and the dot within the card's rectangle; the rounded corners themselves are
    // not clipped.
    painter.setClipRect(card);
    painter.setBrush(swatch_.lightIsland ? Theme::srgb(1, 1, 1, 0.8) : QColor(Qt::black));
    painter.drawPath(islandPath.simplified());
    painter.setBrush(Theme::blue().resolve(appearance));
    const double dot = ThemePickerRow::kDotSize;
    painter.drawEllipse(QRectF(card.center().x() + ThemePickerRow::kOffset - dot / 2,
                               card.center().y() - ThemePickerRow::kOffset - dot / 2, dot, dot));
    painter.setClipping(false);

    const double width = swatch_.borderWidth;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(swatch_.border.resolve(appearance), width));
    // A pen is centred on its path, so the rectangle and radius are pulled in by half the width to
    // keep the border inside the card: a width of 2 insets by 1 and shrinks the radius by 1.
    const QRectF inside = card.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawRoundedRect(inside, radius - width / 2, radius - width / 2);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::withOpacity(Theme::blueDeep().resolve(appearance), 0.5), 1, Qt::DashLine));
        // The dashed ring lies 1.5 pixels outside the card, within the two-pixel margin the size
        // hint leaves.
        painter.drawRoundedRect(card.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1, radius + 1);
    }

    QFont font = TextStyles::caption();
    font.setWeight(swatch_.semiboldName ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(Theme::primary().resolve(appearance));
    // The name fills the space from 6 pixels below the card to the button's bottom, centred
    // horizontally.
    painter.drawText(QRectF(0, card.bottom() + 6, this->width(), height() - card.bottom() - 6),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(swatch_.name));
}

FormGroup::FormGroup(QWidget* parent) : QWidget(parent) {}

void FormGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(this);
    painter.setPen(QPen(Theme::withOpacity(Theme::primary().resolve(appearance), 0.08), 1));
    // Dark appearance gets a faint white wash, light a nearly opaque white fill.
    painter.setBrush(appearance == Appearance::dark ? Theme::srgb(1, 1, 1, 0.05)
                                                    : Theme::srgb(1, 1, 1, 0.85));
    // The half-pixel inset puts the one-pixel border on whole pixel rows, so antialiasing keeps it
    // sharp and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace orlavo
