#include "panel/controls/Motion.h"

#include <cmath>
#include <numbers>

#include <QCoreApplication>
#include <QPointF>
#include <QPointer>

#include "platform/MotionPreference.h"

namespace orlavo::Motion {

namespace {

constexpr double kResponse = 0.34;
constexpr double kDamping = 0.82;
// The spring counts as settled once it is this close to its end.
constexpr double kSettled = 0.001;

struct Spring {
    double decay = 0;     // damping × natural frequency
    double frequency = 0; // damped frequency
    double seconds = 0;   // time to settle
    double atEnd = 1;     // the raw curve's value at that time

    double raw(double t) const {
        return 1 -
               std::exp(-decay * t) * (std::cos(frequency * t) + decay / frequency * std::sin(frequency * t));
    }
};

const Spring& spring_() {
    static const Spring made = [] {
        Spring spring;
        const double natural = 2 * std::numbers::pi / kResponse;
        spring.decay = kDamping * natural;
        spring.frequency = natural * std::sqrt(1 - kDamping * kDamping);
        const double amplitude = std::hypot(1.0, spring.decay / spring.frequency);
        spring.seconds = std::log(amplitude / kSettled) / spring.decay;
        spring.atEnd = spring.raw(spring.seconds);
        return spring;
    }();
    return made;
}

// The damped spring from rest at 0 towards 1, stretched over its settling time; the small rest
// still missing at the end is spread over the run so it ends exactly at 1.
qreal springProgress(qreal progress) {
    const Spring& spring = spring_();
    if (progress <= 0) {
        return 0;
    }
    if (progress >= 1) {
        return 1;
    }
    return spring.raw(progress * spring.seconds) + (1 - spring.atEnd) * progress;
}

QEasingCurve bezier(QPointF first, QPointF second) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

QPointer<MotionPreference>& standIn() {
    static QPointer<MotionPreference> preference;
    return preference;
}

} // namespace

QEasingCurve spring() {
    QEasingCurve curve;
    curve.setCustomType(&springProgress);
    return curve;
}

int springDuration() {
    return static_cast<int>(std::ceil(spring_().seconds * 1000));
}

QEasingCurve easeInOut() {
    return bezier(QPointF(0.42, 0), QPointF(0.58, 1));
}

QEasingCurve easeOut() {
    return bezier(QPointF(0, 0), QPointF(0.58, 1));
}

MotionPreference& preference() {
    if (MotionPreference* standing = standIn().data()) {
        return *standing;
    }
    // Made once and living as long as the application object.
    static QPointer<MotionPreference> desktop;
    if (desktop.isNull()) {
        desktop = new PortalMotionPreference(QCoreApplication::instance());
    }
    return *desktop;
}

void usePreference(MotionPreference* preference) {
    standIn() = preference;
}

bool reduceMotion() {
    return preference().reduceMotion();
}

} // namespace orlavo::Motion
