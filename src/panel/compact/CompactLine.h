#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "model/AppModel.h"
#include "panel/compact/CompactIslandContent.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/Motion.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ToolBadge.h"
#include "panel/controls/ViewContext.h"

// Private to the compact forms: the painted line both forms are made of, and what they share.
namespace orlavo::compact {

QString qt(const std::string& text);

// The amber dot's ring reaches this far from its centre.
constexpr double kDotReach =
    AttentionDotContent::kSize * AttentionDotContent::kRingScale / 2 + AttentionDotContent::kRingWidth + 1;

// One painted line: an optional lead (symbol, attention dot, tool badge or small circle), then a
// text in one or two colours. Its size is its natural size; only an eliding line is cut.
class Line : public QWidget {
  public:
    enum class Lead { none, symbol, attention, badge, circle };

    explicit Line(const char* name, QWidget* parent)
        : QWidget(parent),
          pulse_(new Pulse(this, std::chrono::milliseconds(AttentionDotContent::kPulseMilliseconds))) {
        setObjectName(QString::fromLatin1(name));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        pulse_->setFramesPerSecond(Pulse::kBreathFramesPerSecond);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    struct Look {
        Lead lead = Lead::none;
        std::string symbol;
        double symbolSize = 10;
        RoleColor leadColor{ColorRole::blue, 1};
        AttentionDotContent dot;
        // The symbol's layers light up in turn (the waveform), unless motion is reduced.
        bool symbolEffect = false;
        ToolBadgeContent badge;
        double leadSpacing = 5;
        QString text;
        RoleColor textColor{ColorRole::primary, 1};
        QString rest;
        RoleColor restColor{ColorRole::primary, 1};
        QFont font;
        // Cut at the tail with an ellipsis, never mid-letter, when the line gets less than its
        // natural width: the text, or only the rest after it.
        bool elide = false;
        bool elideRest = false;
        QString accessibleName;
    };

    void set(Look look) {
        // A countdown's tick changes only the text: only the text is repainted.
        const bool onlyText =
            look.lead == look_.lead && look.symbol == look_.symbol && look.leadColor == look_.leadColor &&
            look.font == look_.font && look.textColor == look_.textColor && look.rest == look_.rest &&
            look.restColor == look_.restColor && look.symbolEffect == look_.symbolEffect &&
            look.dot.pulses == look_.dot.pulses && look.dot.ringOpacity == look_.dot.ringOpacity &&
            look.badge == look_.badge && look.leadSpacing == look_.leadSpacing;
        const bool sameText = look.text == look_.text;
        look_ = std::move(look);
        exact_ = TextStyles::ExactFont(look_.font);
        const double natural = exact_.advance(look_.text + look_.rest);
        const bool resized = natural != natural_;
        natural_ = natural;
        setAccessibleName(look_.accessibleName.isEmpty() ? look_.text + look_.rest : look_.accessibleName);
        if (resized) {
            updateGeometry();
        }
        followMotion();
        if (!onlyText || resized) {
            update();
        } else if (!sameText) {
            const double x = leadWidth() > 0 ? leadWidth() + look_.leadSpacing : 0;
            update(QRectF(x, 0, width() - x, height()).toAlignedRect());
        }
    }
    const Look& look() const { return look_; }
    double leadWidth() const {
        switch (look_.lead) {
        case Lead::none:
            return 0;
        case Lead::symbol:
            return Symbols::size(look_.symbol, look_.symbolSize, QFont::DemiBold).width();
        case Lead::attention:
            // Room for the pulse's ring, which reaches past the dot.
            return AttentionDotContent::kSize * AttentionDotContent::kRingScale +
                   AttentionDotContent::kRingWidth;
        case Lead::badge:
            return ToolBadgeContent::kSize;
        case Lead::circle:
            return FocusIndicatorContent::kDotSize;
        }
        return 0;
    }
    double naturalWidth() const {
        const double lead = leadWidth();
        return (lead > 0 ? lead + look_.leadSpacing : 0) + natural_;
    }
    QString shown() const { return shown_; }
    // A text's width in this line's font.
    double textWidth(const QString& text) const { return exact_.advance(text); }
    const Pulse* pulse() const { return pulse_; }
    QSize sizeHint() const override {
        const double height =
            std::max({exact_.height(), leadWidth(), look_.lead == Lead::attention ? 2 * kDotReach : 0});
        return {static_cast<int>(std::ceil(naturalWidth())), static_cast<int>(std::ceil(height))};
    }
    QSize minimumSizeHint() const override {
        return look_.elide ? QSize(0, sizeHint().height()) : sizeHint();
    }

  protected:
    void resizeEvent(QResizeEvent*) override { followMotion(); }
    void paintEvent(QPaintEvent* event) override {
        const Appearance appearance = ViewContext::of(this).appearance;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double h = height();
        const double lead = leadWidth();
        switch (look_.lead) {
        case Lead::none:
            break;
        case Lead::symbol:
            paintSymbolEffect(painter, QRectF(0, 0, lead, h), look_.symbol, look_.symbolSize,
                              look_.leadColor.resolve(appearance),
                              pulse_->running() ? std::optional<double>(pulse_->phase()) : std::nullopt);
            break;
        case Lead::attention:
            paintAttentionDot(painter, QPointF(lead / 2, h / 2), look_.dot, appearance,
                              pulse_->running() ? AttentionDotContent::fade(pulse_->phase()) : 1);
            break;
        case Lead::badge:
            paintToolBadge(painter, QPointF(0, (h - lead) / 2), look_.badge);
            break;
        case Lead::circle:
            painter.setPen(Qt::NoPen);
            painter.setBrush(look_.leadColor.resolve(appearance));
            painter.drawEllipse(QRectF(0, (h - lead) / 2, lead, lead));
            break;
        }
        double x = lead > 0 ? lead + look_.leadSpacing : 0;
        // A pulse frame repaints only the dot: the text is left alone.
        if (event->rect().right() < x) {
            return;
        }
        const double baseline = (h - exact_.height()) / 2 + exact_.ascent();
        const QString text = look_.elide ? exact_.elided(look_.text, width() - x) : look_.text;
        painter.setPen(look_.textColor.resolve(appearance));
        exact_.draw(painter, QPointF(x, baseline), text);
        shown_ = text;
        if (!look_.rest.isEmpty()) {
            x += exact_.advance(text);
            const QString rest = look_.elideRest ? exact_.elided(look_.rest, width() - x) : look_.rest;
            painter.setPen(look_.restColor.resolve(appearance));
            exact_.draw(painter, QPointF(x, baseline), rest);
            shown_ += rest;
        }
    }

  private:
    QRectF dotRect() const {
        const QPointF centre(leadWidth() / 2, height() / 2.0);
        return {centre.x() - kDotReach, centre.y() - kDotReach, 2 * kDotReach, 2 * kDotReach};
    }

    // The attention dot pulses and the waveform lights up its bars; each repaints only its lead.
    void followMotion() {
        if (look_.lead == Lead::attention) {
            pulse_->setPeriod(std::chrono::milliseconds(AttentionDotContent::kPulseMilliseconds));
            pulse_->setLook(&AttentionDotContent::look);
            pulse_->setArea(dotRect());
            pulse_->setWanted(look_.dot.pulses);
        } else if (look_.lead == Lead::symbol && look_.symbolEffect) {
            pulse_->setPeriod(std::chrono::milliseconds(SymbolEffectContent::kCycleMilliseconds));
            pulse_->setLook([layers = Symbols::layers(look_.symbol)](double phase) {
                return SymbolEffectContent::look(layers, phase);
            });
            pulse_->setArea(QRectF(0, 0, leadWidth(), height()));
            pulse_->setWanted(true);
        } else {
            pulse_->setWanted(false);
            pulse_->setArea(std::nullopt);
        }
    }

    Look look_;
    TextStyles::ExactFont exact_{QFont()};
    double natural_ = -1;
    QString shown_;
    Pulse* pulse_;
};

Line::Look focusLook(const FocusIndicatorContent& focus, double size, RoleColor color);

TimePoint systemNow(const AppModel& model);

// Places a widget at x, `width` wide, at its own height centred in a row `rowHeight` high.
void placeCentred(QWidget* widget, double x, double width, double rowHeight);

} // namespace orlavo::compact
