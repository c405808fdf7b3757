#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace orlavo {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the thread that made this object: the handler
// only writes the signal's number into a pipe, whose reading end Qt watches, since almost nothing
// is safe inside a handler. One at a time; the previous handlers come back when it goes, and the
// pipe stays open for the rest of the process.
class TerminationSignals final : public QObject {
    Q_OBJECT

  public:
    explicit TerminationSignals(std::function<void(int signal)> received, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up; the signals then end the process as
    // before.
    bool active() const { return notifier_ != nullptr; }

  private:
    void drain();

    std::function<void(int)> received_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orlavo
