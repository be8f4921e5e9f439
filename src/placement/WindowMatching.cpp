#include "placement/WindowMatching.h"

#include <QHashFunctions>
#include <QStringView>

#include <vector>

namespace {

// A group's key: the app and the identifier or title. Views into the input lists, so building the
// groups copies no strings.
struct GroupKey {
    QStringView app;
    QStringView key;

    friend bool operator==(const GroupKey&, const GroupKey&) = default;
};

size_t qHash(const GroupKey& k, size_t seed = 0) noexcept {
    return qHashMulti(seed, k.app, k.key);
}

struct Group {
    int saved = 0; // members on each side
    int live = 0;
    qsizetype savedIndex = -1; // the member; meaningful only while there is one
    qsizetype liveIndex = -1;
};

using Field = QString SavedWindow::*;

// One pass over what the earlier passes left: windows are paired only when their (app, key) group
// has exactly one member on each side.
void pairByKey(const QList<SavedWindow>& saved, const QList<SavedWindow>& live, Field field,
               QHash<QUuid, QUuid>& result, std::vector<bool>& used) {
    QHash<GroupKey, Group> groups;
    groups.reserve(saved.size());
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const SavedWindow& window = saved[i];
        if ((window.*field).isEmpty() || result.contains(window.id))
            continue;
        Group& group = groups[GroupKey{window.app, window.*field}];
        ++group.saved;
        group.savedIndex = i;
    }
    if (groups.isEmpty())
        return;
    for (qsizetype i = 0; i < live.size(); ++i) {
        const SavedWindow& window = live[i];
        if ((window.*field).isEmpty() || used[size_t(i)])
            continue;
        // a live group no saved window asks for cannot pair anything
        const auto group = groups.find(GroupKey{window.app, window.*field});
        if (group == groups.end())
            continue;
        ++group->live;
        group->liveIndex = i;
    }

    std::vector<qsizetype> partner(size_t(saved.size()), -1);
    for (const Group& group : std::as_const(groups))
        if (group.saved == 1 && group.live == 1)
            partner[size_t(group.savedIndex)] = group.liveIndex;
    // pairs are made in saved order: that decides between saved windows sharing an id, which the input
    // allows; the first keeps its partner
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const qsizetype l = partner[size_t(i)];
        if (l < 0 || result.contains(saved[i].id))
            continue;
        result.insert(saved[i].id, live[l].id);
        used[size_t(l)] = true;
    }
}

} // namespace

QHash<QUuid, QUuid> windowMatches(const QList<SavedWindow>& saved, const QList<SavedWindow>& live) {
    QHash<QUuid, QUuid> result;
    if (saved.isEmpty() || live.isEmpty())
        return result;
    result.reserve(saved.size());

    // Ids are unique in a scan; should one repeat, the later window answers for it and the earlier
    // one is never offered, so no live id can be paired twice.
    std::vector<bool> used(size_t(live.size()), false);
    QHash<QUuid, qsizetype> liveById;
    liveById.reserve(live.size());
    for (qsizetype i = 0; i < live.size(); ++i) {
        qsizetype& slot = liveById[live[i].id]; // index + 1; 0 when new
        if (slot > 0)
            used[size_t(slot - 1)] = true;
        slot = i + 1;
    }

    for (const SavedWindow& window : saved) {
        const auto found = liveById.constFind(window.id);
        if (found == liveById.constEnd())
            continue;
        const qsizetype l = *found - 1;
        // a repeated saved id meets the same live window again: the entry stays the same
        if (live[l].app != window.app)
            continue;
        result.insert(window.id, live[l].id);
        used[size_t(l)] = true;
    }

    pairByKey(saved, live, &SavedWindow::identifier, result, used);
    pairByKey(saved, live, &SavedWindow::title, result, used);
    return result;
}
