/*
 * Turns raw doubles into the whole numbers, bar fills and clock text the panel shows, limiting
 * each value first so that NaN, negative or oversized input still gives a defined result. whole()
 * feeds wholeText(). fillFraction() gives the fraction that fillWidth() turns into points.
 * timeOfDay() formats a time with the seconds-free pattern that shortTimeFormat() builds from the
 * locale.
 */
#include "panel/controls/DisplayNumbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QDateTime>

namespace orlavo::DisplayNumbers {

namespace {

// Well inside what a 64-bit integer holds; no share or count shown comes near it.
constexpr double kLimit = 1e15;

} // namespace

std::int64_t whole(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // Rounding comes before clamping, so 2.5 gives 3 and -2.5 gives -3; an infinity clamps to
    // ±1e15, which the cast holds exactly.
    return static_cast<std::int64_t>(std::clamp(std::round(value), -kLimit, kLimit));
}

std::string wholeText(double value) {
    return std::to_string(whole(value));
}

double fillFraction(double percent) {
    if (std::isnan(percent)) {
        return 0;
    }
    return std::clamp(percent, 0.0, 100.0) / 100.0;
}

double fillWidth(double fraction, double trackWidth, double minimum) {
    const double track = std::max(trackWidth, 0.0);
    // NaN is caught first because clamp would pass it through; a fraction of 0.5 on a 200-point
    // track wants 100.
    const double wanted = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0) * track;
    // The minimum wins over a smaller fill but never over the track: a minimum of 6 on a 4-point
    // track gives 4, and a negative track width gives 0.
    return std::min(std::max(minimum, wanted), track);
}

QString shortTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
            continue;
        }
        // Letters between quotes are literal text, so an 's' there is kept.
        if (quoted || (c != QLatin1Char('s') && c != QLatin1Char('z'))) {
            result += c;
            continue;
        }
        // Seconds and their fraction go, with the separator that led to them.
        while (i + 1 < format.size() &&
               (format.at(i + 1) == QLatin1Char('s') || format.at(i + 1) == QLatin1Char('z') ||
                format.at(i + 1) == QLatin1Char('.') || format.at(i + 1) == QLatin1Char(','))) {
            ++i;
        }
        // Drops whatever led to the seconds back to the last letter or quote, so "HH:mm:ss" first
        // loses "ss" and then ":", giving "HH:mm"; "h:mm:ss AP" becomes "h:mm AP".
        while (!result.isEmpty() && !result.back().isLetter() && result.back() != QLatin1Char('\'')) {
            result.chop(1);
        }
    }
    // Removes spacing left at either end, as when the seconds came first or last.
    return result.trimmed();
}

std::string timeOfDay(TimePoint time, const QLocale& locale, const QTimeZone& zone) {
    // The time point is reduced to whole milliseconds since the epoch, the unit QDateTime takes.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, zone);
    return locale.toString(local.time(), shortTimeFormat(locale)).toStdString();
}

} // namespace orlavo::DisplayNumbers
