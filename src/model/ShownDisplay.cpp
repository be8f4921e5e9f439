/*
 * Orders the displays once, so the numbers, names and titles made here agree with each other and
 * with later lookups by id.
 */
#include "model/ShownDisplay.h"

namespace quillamore {

QString displayTitle(int number, const QString& name) {
    if (name.isEmpty())
        return QString::number(number);
    // The name goes in last, so a "%1" inside it stays as typed instead of being taken for the
    // number's place.
    return QStringLiteral("%1 \u00B7 %2").arg(number).arg(name);
}

QList<ShownDisplay> shownDisplays(const QList<Display>& displays, const DisplayNameRule& name) {
    QList<ShownDisplay> shown;
    shown.reserve(displays.size());
    int number = 0;
    for (const Display& display : Display::ordered(displays)) {
        const QString named = name ? name(display) : display.name;
        ++number;
        shown.append(ShownDisplay{display.id, number, named, displayTitle(number, named)});
    }
    return shown;
}

QString titleOf(const QList<ShownDisplay>& shown, const QString& id) {
    for (const ShownDisplay& display : shown)
        if (display.id == id)
            return display.title;
    return id;
}

} // namespace quillamore
