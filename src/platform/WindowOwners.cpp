/*
 * Groups windows by process in one pass, with a hash that maps each process key to its owner's
 * place in the result.
 */
#include "platform/WindowOwners.h"

#include <QHash>

namespace quillamore {

QList<WindowOwner> windowOwners(const QList<OwnedWindow>& windows) {
    QList<WindowOwner> owners;
    QHash<qint64, qsizetype> byKey;
    for (const OwnedWindow& w : windows) {
        auto it = byKey.find(w.processKey);
        if (it == byKey.end()) {
            WindowOwner owner;
            owner.app.processIdentifier = static_cast<qint32>(w.processKey);
            owner.app.activationPolicy = RunningApplication::regular;
            // The size before the append is the new owner's index, which stays valid as the list
            // grows, where a pointer might not.
            it = byKey.insert(w.processKey, owners.size());
            owners.append(owner);
        }
        WindowOwner& owner = owners[*it];
        if (!owner.app.bundleIdentifier)
            owner.app.bundleIdentifier = w.bundleIdentifier;
        owner.hasFocus = owner.hasFocus || w.focused;
    }
    return owners;
}

} // namespace quillamore
