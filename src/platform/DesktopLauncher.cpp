/*
 * Starts desktop applications and file managers without a shell: web links and files go to
 * QDesktopServices, the calendar goes to the application xdg-mime names as the default for
 * text/calendar, and items are shown through FileManager1 on the session bus. The calendar query
 * and the ShowItems call are asynchronous; each owns a heap object (a QProcess or a
 * QDBusPendingCallWatcher) that deletes itself later, once its answer or failure arrives. The pure
 * helpers decide what to run, and systemLookup binds them to the installed system.
 */
#include "platform/DesktopLauncher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace orlavo::DesktopLauncher {

namespace {

// Upper bound for xdg-mime to answer before it is killed; a killed query opens no calendar.
constexpr int kQueryTimeoutMs = 3000;
// D-Bus reply timeout for ShowItems; running out arrives as an error reply, which falls back to
// opening the folder.
constexpr int kShowItemsTimeoutMs = 3000;

// Opens the containing folder without selecting the item; used when FileManager1 can't be reached
// or answers with an error.
void openFolderOf(const std::filesystem::path& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.parent_path().c_str())));
}

// Binds Lookup to the real system: programs are searched on PATH, desktop entries in the XDG
// applications directories, and each yields an empty string when nothing is found.
Lookup systemLookup() {
    return {[](const QString& program) { return QStandardPaths::findExecutable(program); },
            [](const QString& desktopId) {
                return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
            }};
}

// Asks xdg-mime for the calendar application without waiting for it: `then` gets its command, or
// nothing, once xdg-mime has ended, failed to start or been stopped at the time limit.
void withCalendarCommand(const Lookup& lookup, std::function<void(std::optional<Command>)> then) {
    const QString xdgMime = lookup.program(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        then(std::nullopt);
        return;
    }
    // Has no parent: it is freed by deleteLater on finish or failure to start, and the connections
    // and the kill timer use it as their context, so they go away with it.
    auto* query = new QProcess();
    query->setStandardInputFile(QProcess::nullDevice());
    query->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(
        query, &QProcess::finished, query, [query, lookup, then](int exitCode, QProcess::ExitStatus status) {
            std::optional<Command> command;
            // A crash, a kill (CrashExit) or a nonzero exit leaves command empty, so `then` gets
            // nothing.
            if (status == QProcess::NormalExit && exitCode == 0) {
                if (const std::optional<QString> id = desktopIdFrom(query->readAllStandardOutput())) {
                    command = launchCommand(*id, lookup);
                }
            }
            query->deleteLater();
            then(command);
        });
    // A program that never starts sends no finished signal.
    QObject::connect(query, &QProcess::errorOccurred, query, [query, then](QProcess::ProcessError error) {
        // Only FailedToStart is handled here; other errors are followed by finished, which already
        // calls `then`, so acting on them too would call it twice.
        if (error == QProcess::FailedToStart) {
            query->deleteLater();
            then(std::nullopt);
        }
    });
    // Killed, it still ends with finished, as a crash.
    QTimer::singleShot(kQueryTimeoutMs, query, [query] { query->kill(); });
    query->start(xdgMime,
                 {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/calendar")});
}

// Detached, so the application outlives this process and nothing waits on it; no command means
// nothing starts.
void start(const std::optional<Command>& command) {
    if (command) {
        QProcess::startDetached(command->program, command->arguments);
    }
}

} // namespace

bool isWebLink(const QUrl& link) {
    // The scheme is compared lower-cased, so "HTTPS" passes; a link with no host, such as
    // "http:foo", is refused.
    const QString scheme = link.scheme().toLower();
    return link.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
           !link.host().isEmpty();
}

bool openWebLink(const QUrl& link) {
    return isWebLink(link) && QDesktopServices::openUrl(link);
}

std::optional<QString> desktopIdFrom(const QByteArray& output) {
    const QString id = QString::fromUtf8(output).trimmed();
    const QString suffix = QStringLiteral(".desktop");
    // "org.example.Cal.desktop" passes; ".desktop" alone (not longer than the suffix, and starting
    // with a dot), "-x.desktop", "a/b.desktop" or output of two lines are refused.
    if (id.size() <= suffix.size() || !id.endsWith(suffix) || id.startsWith(QLatin1Char('-')) ||
        id.startsWith(QLatin1Char('.')) || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\n'))) {
        return std::nullopt;
    }
    return id;
}

std::optional<Command> launchCommand(const QString& desktopId, const Lookup& lookup) {
    // "--" ends gtk-launch's options, so the id can never be taken as one.
    if (const QString gtkLaunch = lookup.program(QStringLiteral("gtk-launch")); !gtkLaunch.isEmpty()) {
        return Command{gtkLaunch, {QStringLiteral("--"), desktopId}};
    }
    const QString gio = lookup.program(QStringLiteral("gio"));
    const QString entry = lookup.desktopEntry(desktopId);
    // gio is handed the entry's file path, so both the program and the entry file must be found.
    if (!gio.isEmpty() && !entry.isEmpty()) {
        return Command{gio, {QStringLiteral("launch"), entry}};
    }
    return std::nullopt;
}

// Called with nothing as the calendar, as openCalendarSettings does, it returns the settings
// command or nothing.
std::optional<Command> calendarSettingsCommand(const std::optional<Command>& calendar, const Lookup& lookup) {
    if (const QString settings = lookup.program(QStringLiteral("gnome-control-center"));
        !settings.isEmpty()) {
        return Command{settings, {QStringLiteral("online-accounts")}};
    }
    return calendar;
}

void openCalendar() {
    withCalendarCommand(systemLookup(), start);
}

void openCalendarSettings() {
    const Lookup lookup = systemLookup();
    // The calendar is looked up only when the settings are not installed.
    if (const auto settings = calendarSettingsCommand(std::nullopt, lookup)) {
        start(settings);
        return;
    }
    withCalendarCommand(lookup, start);
}

std::optional<std::filesystem::path> openableFile(const std::filesystem::path& path) {
    std::error_code error;
    // canonical fails on a missing path or a dangling link, so those end here.
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    // Not followed: the resolved path holds no link, unless one was put in its place meanwhile.
    const std::filesystem::file_status status = std::filesystem::symlink_status(resolved, error);
    if (error || !(std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status))) {
        return std::nullopt;
    }
    return resolved;
}

bool openFile(const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> file = openableFile(path);
    // The resolved path, not the caller's, is what the opener gets.
    return file && QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(file->c_str())));
}

void showInFolder(const std::filesystem::path& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(QFile::decodeName(path.c_str())).toString(QUrl::FullyEncoded);
    // ShowItems takes a list of URIs and a startup id, which is left empty.
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
    // The watcher is its own context and frees itself after either outcome; any error reply, the
    // timeout included, opens the folder instead.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, path](QDBusPendingCallWatcher*) {
                         if (watcher->isError()) {
                             openFolderOf(path);
                         }
                         watcher->deleteLater();
                     });
}

} // namespace orlavo::DesktopLauncher
