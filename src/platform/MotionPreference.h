#pragma once

#include <QDBusConnection>
#include <QObject>

namespace orlavo {

// Whether the desktop asks programs to keep motion to a minimum.
class MotionPreference : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    virtual bool reduceMotion() const = 0;

    // ORLAVO_REDUCE_MOTION=1 turns reduced motion on whatever the desktop says.
    static bool forcedByEnvironment();

  signals:
    // Only when reduceMotion() changes.
    void changed(bool reduceMotion);
};

// GNOME's "enable-animations" read through the XDG desktop portal's settings, asked without
// blocking and followed through its change signal. Until the portal answers, and without one,
// motion is on.
class PortalMotionPreference : public MotionPreference {
    Q_OBJECT

  public:
    explicit PortalMotionPreference(QObject* parent = nullptr);
    PortalMotionPreference(const QDBusConnection& bus, QObject* parent = nullptr);

    bool reduceMotion() const override;

  private:
    void takePortalValue(const QVariant& enabled);

    bool forced_ = false;
    bool reduce_ = false;
};

// A preference the caller sets, for tests.
class FixedMotionPreference : public MotionPreference {
    Q_OBJECT

  public:
    explicit FixedMotionPreference(bool reduce = false, QObject* parent = nullptr)
        : MotionPreference(parent), reduce_(reduce) {}

    bool reduceMotion() const override { return reduce_; }
    void set(bool reduce) {
        if (reduce != reduce_) {
            reduce_ = reduce;
            emit changed(reduce_);
        }
    }

  private:
    bool reduce_;
};

} // namespace orlavo
