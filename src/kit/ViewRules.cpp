/*
 * Words the saved-layout line and decides whether the status is good, both purely from the values
 * passed in.
 */
#include "kit/ViewRules.h"

#include <QDateTime>

namespace quillamore {

namespace kit {

QString savedLine(const std::optional<Profile>& current, const QLocale& locale, const QTimeZone& zone) {
    if (!current)
        return QStringLiteral("No saved layout for these displays.");
    const qsizetype count = current->layout.windows.size();
    // Converted before date and time are split, since the day can change as well: 23:30 UTC is
    // 01:30 the next day at UTC+2.
    const QDateTime saved = current->layout.date.toDateTime().toTimeZone(zone);
    return QStringLiteral("%1 saved %2 · %3 %4")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("window") : QStringLiteral("windows"))
        .arg(locale.toString(saved.date(), QLocale::ShortFormat),
             locale.toString(saved.time(), QLocale::ShortFormat));
}

bool statusIsGood(bool trusted, bool automatic, bool hasStoreError) {
    return trusted && automatic && !hasStoreError;
}

} // namespace kit

} // namespace quillamore
