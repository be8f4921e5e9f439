/*
 * Moves saved data from former display ids to present ones, working on copies and returning
 * nothing when there is nothing to move. For a setup, it rebuilds the key the connected displays
 * would have had under their former ids, looks up the profile there and renames the ids throughout
 * it. Display names are moved entry by entry instead.
 */
#include "model/FormerIds.h"

#include <algorithm>

namespace quillamore {

namespace {

Layout renamed(Layout layout, const QHash<QString, QString>& ids) {
    for (Display& display : layout.displays)
        display.id = ids.value(display.id, display.id);
    // records keep their displays in id order
    std::stable_sort(layout.displays.begin(), layout.displays.end(),
                     [](const Display& a, const Display& b) { return a.id < b.id; });
    // Windows refer to displays by id, so they need the same mapping; an id without an entry stays
    // as it is.
    for (SavedWindow& window : layout.windows)
        window.display = ids.value(window.display, window.display);
    return layout;
}

} // namespace

std::optional<Profiles> adoptFormerSetup(const Profiles& profiles, const QList<Display>& connected,
                                         const QHash<QString, QString>& formerIds) {
    if (formerIds.isEmpty() || connected.isEmpty())
        return std::nullopt;
    QHash<QString, QString> toNow;
    QList<Display> former = connected;
    for (Display& display : former) {
        for (auto it = formerIds.cbegin(); it != formerIds.cend(); ++it) {
            if (it.value() == display.id) {
                toNow.insert(it.key(), display.id);
                display.id = it.key();
                break;
            }
        }
    }
    // With A and B connected and X the former id of B, key is "A|B" and formerKey "A|X". When no
    // connected display has a former id, the two are equal.
    const QString key = Display::key(connected);
    const QString formerKey = Display::key(former);
    if (formerKey == key || profiles.contains(key))
        return std::nullopt;
    const auto found = profiles.constFind(formerKey);
    if (found == profiles.cend())
        return std::nullopt;

    Profile profile = *found;
    profile.layout = renamed(profile.layout, toNow);
    for (PinnedLayout& pin : profile.pins)
        pin.layout = renamed(pin.layout, toNow);
    Profiles next = profiles;
    next.remove(formerKey);
    next.insert(key, profile);
    return next;
}

std::optional<QMap<QString, QString>> adoptFormerNames(const QMap<QString, QString>& names,
                                                       const QHash<QString, QString>& formerIds) {
    QMap<QString, QString> next = names;
    for (auto it = formerIds.cbegin(); it != formerIds.cend(); ++it) {
        const auto name = names.constFind(it.key());
        if (name == names.cend())
            continue;
        // Looking in names rather than next keeps this test independent of moves made earlier in
        // the loop.
        if (!names.contains(it.value()))
            next.insert(it.value(), *name);
        next.remove(it.key());
    }
    if (next == names)
        return std::nullopt;
    return next;
}

} // namespace quillamore
