// Another application for the desktop tests: a plain window that writes every key it receives, one a
// line, to the file named by its argument, and goes full screen on SIGUSR1 and back on SIGUSR2.
#include <csignal>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Both ends of a self-pipe: the signal handler writes into it and the Qt event loop reads from it,
// so signals are acted on in the GUI thread rather than inside the handler. Both ends stay -1
// until main opens the pipe.
int signalPipe[2] = {-1, -1};

// Sends the signal number as a single byte with write, one of the few calls a handler may make.
// Because the write end is non-blocking, a full pipe makes the write fail instead of stalling the
// handler.
void forwardSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

class StandInWindow final : public QWidget {
  public:
    explicit StandInWindow(const QString& keyLog) : keys_(keyLog) {
        setWindowTitle(QStringLiteral("Stand-in application"));
        // Append keeps earlier lines in the file, and Unbuffered sends each line to the file as
        // soon as it is written.
        keys_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

  protected:
    // Printable text is logged as it was typed. Empty, blank or unprintable text is logged as the
    // key's QKeySequence name instead, so a key such as Return becomes a readable name rather than
    // a control character.
    void keyPressEvent(QKeyEvent* event) override {
        const QString name =
            event->text().isEmpty() || event->text().at(0).isSpace() || !event->text().at(0).isPrint()
                ? QKeySequence(event->key()).toString()
                : event->text();
        keys_.write((name + QLatin1Char('\n')).toUtf8());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xe8, 0xec, 0xf2));
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter,
                         isFullScreen() ? QStringLiteral("stand-in application, full screen")
                                        : QStringLiteral("stand-in application"));
    }

  private:
    QFile keys_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Exits with 2 if there is no key-log argument or the pipe cannot be made. O_NONBLOCK keeps
    // both the handler's write and the drain loop's read from blocking.
    if (argc < 2 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return 2;
    }
    StandInWindow window{QString::fromLocal8Bit(argv[1])};
    QSocketNotifier received(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&received, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        // Reads until the pipe is empty, because one notification can cover several signals. The
        // last byte read decides whether the window ends up full screen or normal.
        while (::read(signalPipe[0], &byte, 1) == 1) {
            if (byte == SIGUSR1) {
                window.showFullScreen();
            } else if (byte == SIGUSR2) {
                window.showNormal();
            }
        }
    });
    // The handlers are installed only after the notifier is connected. A SIGUSR1 or SIGUSR2 that
    // arrives before this point still has its default action.
    std::signal(SIGUSR1, forwardSignal);
    std::signal(SIGUSR2, forwardSignal);
    window.setGeometry(120, 200, 720, 420);
    window.show();
    return QApplication::exec();
}
