/*
 * Turns a saved setup and the program's state into what views show, without keeping anything
 * between calls.
 */
#include "kit/ViewRules.h"

#include <QCoreApplication>
#include <QDateTime>

namespace quillamore {

namespace kit {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(ViewRules)
};

} // namespace

QString savedLine(const std::optional<Profile>& current, const QLocale& locale, const QTimeZone& zone) {
    if (!current)
        return Text::tr("No saved layout for these displays.");
    const int count = int(current->layout.windows.size());
    // Converted before date and time are split, since the zone can change the day: 23:30 UTC is
    // 01:30 the next day at UTC+2.
    const QDateTime saved = current->layout.date.toDateTime().toTimeZone(zone);
    return Text::tr("%n saved window(s) · %1 %2", nullptr, count)
        .arg(locale.toString(saved.date(), QLocale::ShortFormat),
             locale.toString(saved.time(), QLocale::ShortFormat));
}

bool statusIsGood(bool trusted, bool automatic, bool hasStoreError) {
    // One failing condition is enough to turn the result false.
    return trusted && automatic && !hasStoreError;
}

} // namespace kit

} // namespace quillamore
