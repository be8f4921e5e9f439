/*
 * Decides when the layout commands may run and lists the applications of a layout by name, working
 * only from the arguments given.
 */
#include "kit/ActionRules.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace quillamore {

namespace kit {

bool canAct(bool acting, bool suspended) {
    return !acting && !suspended;
}

bool canRestoreApps(const std::optional<Profile>& current) {
    return current && !current->layout.windows.isEmpty();
}

QList<SavedApp> savedApps(const std::optional<Profile>& current, const AppNameRule& name,
                          const QLocale& locale) {
    QList<SavedApp> apps;
    if (!current)
        return apps;
    QSet<QString> seen;
    for (const SavedWindow& window : current->layout.windows) {
        // Three windows of one application give one entry, and its name is looked up once.
        if (seen.contains(window.app))
            continue;
        seen.insert(window.app);
        // Calling an empty std::function would throw, so without a rule the identifier is shown.
        std::optional<QString> shown = name ? name(window.app) : std::nullopt;
        apps.append(SavedApp{window.app, shown && !shown->isEmpty() ? *shown : window.app});
    }
    // the C locale compares code points and knows nothing of numbers: sort as in English there
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // Names that differ only in case compare equal and keep the layout's order; "Desk 2" comes
    // before "Desk 10".
    std::stable_sort(apps.begin(), apps.end(), [&](const SavedApp& a, const SavedApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return apps;
}

} // namespace kit

} // namespace quillamore
