#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace orlavo::DesktopLauncher {

// Opens an http or https link with the desktop's URL handler; any other link is refused (false).
bool openWebLink(const QUrl& link);
// Starts the default application for calendars (text/calendar in the XDG MIME defaults), without a
// shell. Returns at once: the default is asked of xdg-mime, and the application started once it
// answers; nothing starts when there is none or xdg-mime doesn't answer within a few seconds.
void openCalendar();
// The desktop's online-accounts settings where installed (GNOME's), else the calendar application.
// Returns at once, as openCalendar does.
void openCalendarSettings();

// Opens a regular file or a folder with the desktop's default application, checked at the call:
// anything else (a FIFO, a device, a socket, a missing file, a link to one of these) is refused
// (false) and never handed to an opener, which could block on it or run it.
bool openFile(const std::filesystem::path& path);

// Shows the file selected in the desktop's file manager (FileManager1 on the session bus); when no
// file manager answers within a few seconds, opens the folder holding it instead. Returns at once.
void showInFolder(const std::filesystem::path& path);

// The pure parts, for tests.

// A program and its arguments, started without a shell.
struct Command {
    QString program;
    QStringList arguments;

    bool operator==(const Command&) const = default;
};

// Where to find things: an installed program's path, a desktop entry's file; empty when missing.
struct Lookup {
    std::function<QString(const QString& program)> program;
    std::function<QString(const QString& desktopId)> desktopEntry;
};

bool isWebLink(const QUrl& link);
// The path with every link resolved, when what it names is a regular file or a folder; nothing
// otherwise. The opener is handed this path, so a link changed after the check can't lead it on.
std::optional<std::filesystem::path> openableFile(const std::filesystem::path& path);
// A desktop entry id from `xdg-mime query default`'s output: a plain file name ending in
// ".desktop" that no launcher could read as an option or a path; nothing otherwise.
std::optional<QString> desktopIdFrom(const QByteArray& output);
// gtk-launch with the id, else gio launch with the entry's file.
std::optional<Command> launchCommand(const QString& desktopId, const Lookup& lookup);
// GNOME's online accounts where installed, else the calendar application's command.
std::optional<Command> calendarSettingsCommand(const std::optional<Command>& calendar, const Lookup& lookup);

} // namespace orlavo::DesktopLauncher
