#include "placement/WindowMatching.h"

#include <QSet>

#include <utility>

namespace {

using GroupKey = std::pair<QString, QString>; // app, then identifier or title

struct Group {
    qsizetype members = 0;
    qsizetype sole = -1; // index of the member; meaningful only while there is one
};

using Field = QString SavedWindow::*;

// One pass over what the earlier passes left: windows are paired only when their (app, key) group
// has exactly one member on each side.
void pairByKey(const QList<SavedWindow>& saved, const QList<SavedWindow>& live, Field key,
               QHash<QUuid, QUuid>& result, QSet<QUuid>& used) {
    QHash<GroupKey, Group> liveGroups;
    liveGroups.reserve(live.size());
    for (qsizetype i = 0; i < live.size(); ++i) {
        const SavedWindow& window = live[i];
        if ((window.*key).isEmpty() || used.contains(window.id))
            continue;
        Group& group = liveGroups[GroupKey(window.app, window.*key)];
        ++group.members;
        group.sole = i;
    }

    QHash<GroupKey, Group> savedGroups;
    savedGroups.reserve(saved.size());
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const SavedWindow& window = saved[i];
        if ((window.*key).isEmpty() || result.contains(window.id))
            continue;
        Group& group = savedGroups[GroupKey(window.app, window.*key)];
        ++group.members;
        group.sole = i;
        candidates.append(i);
    }

    // saved order decides only between windows that share an id, which the input allows
    for (const qsizetype i : std::as_const(candidates)) {
        const SavedWindow& window = saved[i];
        const GroupKey groupKey(window.app, window.*key);
        if (savedGroups.value(groupKey).members != 1)
            continue;
        const auto partner = liveGroups.constFind(groupKey);
        if (partner == liveGroups.constEnd() || partner->members != 1)
            continue;
        const QUuid& liveId = live[partner->sole].id;
        if (result.contains(window.id) || used.contains(liveId))
            continue;
        result.insert(window.id, liveId);
        used.insert(liveId);
    }
}

} // namespace

QHash<QUuid, QUuid> windowMatches(const QList<SavedWindow>& saved, const QList<SavedWindow>& live) {
    QHash<QUuid, QUuid> result;
    QSet<QUuid> used;
    if (saved.isEmpty() || live.isEmpty())
        return result;
    result.reserve(saved.size());
    used.reserve(live.size());

    QHash<QUuid, qsizetype> liveById;
    liveById.reserve(live.size());
    for (qsizetype i = 0; i < live.size(); ++i)
        liveById.insert(live[i].id, i); // ids are unique; should one repeat, the later one answers

    for (const SavedWindow& window : saved) {
        const auto found = liveById.constFind(window.id);
        if (found == liveById.constEnd())
            continue;
        const SavedWindow& partner = live[*found];
        if (partner.app != window.app || result.contains(window.id))
            continue;
        result.insert(window.id, partner.id);
        used.insert(partner.id);
    }

    pairByKey(saved, live, &SavedWindow::identifier, result, used);
    pairByKey(saved, live, &SavedWindow::title, result, used);
    return result;
}
