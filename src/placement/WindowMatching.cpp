#include "placement/WindowMatching.h"

#include <QHashFunctions>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// Matching reads every window a few times, and with thousands of windows the records, their strings
// and any node-based hash no longer fit in the core's cache. So the bookkeeping lives in flat arrays
// indexed by position, the lookups in open-addressing tables of small (hash, index) cells, and strings
// are compared only when their hashes agree; records are read in list order wherever possible.

namespace {

// The finaliser of SplitMix64: spreads keys that differ in a few bits, such as hand-made ids, over the
// whole word, so both the slot (low bits) and the tag (high bits) come out well mixed.
constexpr quint64 mix(quint64 x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

quint64 idHash(const QUuid& id) {
    quint64 tail;
    static_assert(sizeof(tail) == sizeof(id.data4));
    std::memcpy(&tail, id.data4, sizeof(tail));
    return mix((quint64(id.data1) << 32 | quint64(id.data2) << 16 | id.data3) ^ mix(tail));
}

quint64 keyHash(QStringView app, QStringView key) {
    return mix(qHashMulti(0, app, key));
}

// An open-addressing table with linear probing whose cells hold only a 32-bit tag (the high half of
// the hash; the low bits chose the slot) and an index into one of the input lists. Eight bytes a
// slot and at most two thirds full, so a probe stays within a cache line or two and the table for
// 10,000 windows fits in 128 KiB; the caller confirms a tag hit by comparing the real keys.
class FlatIndex {
public:
    struct Slot {
        quint32 tag;
        qint32 index; // -1: empty
    };

    // Room for count keys; sized once, reused by clear().
    explicit FlatIndex(qsizetype count)
        : cells(std::bit_ceil(size_t(count) + size_t(count) / 2 + 1), Slot{0, -1})
        , mask(cells.size() - 1) {}

    void clear() { std::fill(cells.begin(), cells.end(), Slot{0, -1}); }

    // The index of the key with this hash for which same(index) holds, or -1.
    template <typename Same> qint32 find(quint64 hash, Same&& same) const {
        const auto tag = quint32(hash >> 32);
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
            const Slot& slot = cells[at];
            if (slot.index < 0)
                return -1;
            if (slot.tag == tag && same(slot.index))
                return slot.index;
        }
    }

    // The index already stored for this key, or index itself once stored for it.
    template <typename Same> qint32 findOrInsert(quint64 hash, qint32 index, Same&& same) {
        const auto tag = quint32(hash >> 32);
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
            Slot& slot = cells[at];
            if (slot.index < 0) {
                slot = Slot{tag, index};
                return index;
            }
            if (slot.tag == tag && same(slot.index))
                return slot.index;
        }
    }

    // Stores index under this hash; returns the index it replaces for an equal key, or -1.
    template <typename Same> qint32 put(quint64 hash, qint32 index, Same&& same) {
        const auto tag = quint32(hash >> 32);
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
            Slot& slot = cells[at];
            if (slot.index < 0 || (slot.tag == tag && same(slot.index))) {
                const qint32 replaced = slot.index;
                slot = Slot{tag, index};
                return replaced;
            }
        }
    }

private:
    std::vector<Slot> cells; // not "slots": that name is taken by Qt
    size_t mask;
};

// The state shared by the passes, all indexed by position in the input lists.
struct Matching {
    const QList<SavedWindow>& saved;
    const QList<SavedWindow>& live;
    // Saved ids may repeat, and a pair belongs to the id: every saved window refers to the first one
    // with its id, and the partner is kept there.
    std::vector<qint32> firstWithId;
    std::vector<qint32> partner; // live index, -1 while unpaired; meaningful at firstWithId entries
    std::vector<char> used;      // live windows already paired (or never to be offered)
    FlatIndex savedIndex;        // reused: by id, then by (app, key) in each later pass

    // Scratch of the key passes, allocated once.
    struct Group {
        qint32 saved; // the only member, -1 none, -2 several
        qint32 live;
    };
    std::vector<Group> groups;   // at the index of the group's first saved member
    std::vector<qint32> groupOf; // the group's first saved member, -1 for no candidate

    Matching(const QList<SavedWindow>& savedWindows, const QList<SavedWindow>& liveWindows)
        : saved(savedWindows)
        , live(liveWindows)
        , firstWithId(size_t(savedWindows.size()))
        , partner(size_t(savedWindows.size()), -1)
        , used(size_t(liveWindows.size()), 0)
        , savedIndex(savedWindows.size())
        , groups(size_t(savedWindows.size()))
        , groupOf(size_t(savedWindows.size())) {}

    qint32 partnerOf(qsizetype s) const { return partner[size_t(firstWithId[size_t(s)])]; }

    void pairById() {
        for (qint32 i = 0; i < qint32(saved.size()); ++i) {
            const QUuid& id = saved[i].id;
            firstWithId[size_t(i)] =
                savedIndex.findOrInsert(idHash(id), i, [&](qint32 other) { return saved[other].id == id; });
        }

        // Ids are unique in a scan; should one repeat, the later window answers for it and the earlier
        // one is never offered, so no live id can be paired twice.
        FlatIndex liveById(live.size());
        for (qint32 i = 0; i < qint32(live.size()); ++i) {
            const QUuid& id = live[i].id;
            const qint32 earlier =
                liveById.put(idHash(id), i, [&](qint32 other) { return live[other].id == id; });
            if (earlier >= 0)
                used[size_t(earlier)] = 1;
        }

        for (qint32 i = 0; i < qint32(saved.size()); ++i) {
            const SavedWindow& window = saved[i];
            const qint32 l =
                liveById.find(idHash(window.id), [&](qint32 other) { return live[other].id == window.id; });
            // a repeated saved id meets the same live window again: the pair stays the same
            if (l < 0 || live[l].app != window.app)
                continue;
            partner[size_t(firstWithId[size_t(i)])] = l;
            used[size_t(l)] = 1;
        }
    }

    // One pass over what the earlier passes left: windows are paired only when their (app, key) group
    // has exactly one member on each side.
    void pairByKey(QString SavedWindow::*field) {
        savedIndex.clear();
        bool anyGroup = false;
        for (qint32 i = 0; i < qint32(saved.size()); ++i) {
            const SavedWindow& window = saved[i];
            const QString& key = window.*field;
            if (key.isEmpty() || partnerOf(i) >= 0) {
                groupOf[size_t(i)] = -1;
                continue;
            }
            const qint32 first = savedIndex.findOrInsert(keyHash(window.app, key), i, [&](qint32 other) {
                return saved[other].*field == key && saved[other].app == window.app;
            });
            groupOf[size_t(i)] = first;
            if (first == i)
                groups[size_t(i)] = Group{i, -1};
            else
                groups[size_t(first)].saved = -2;
            anyGroup = true;
        }
        if (!anyGroup)
            return;

        for (qint32 i = 0; i < qint32(live.size()); ++i) {
            const SavedWindow& window = live[i];
            const QString& key = window.*field;
            if (key.isEmpty() || used[size_t(i)])
                continue;
            // a live group no saved window asks for cannot pair anything
            const qint32 first = savedIndex.find(keyHash(window.app, key), [&](qint32 other) {
                return saved[other].*field == key && saved[other].app == window.app;
            });
            if (first < 0)
                continue;
            qint32& member = groups[size_t(first)].live;
            member = member == -1 ? i : -2;
        }

        // pairs are made in saved order: that decides between saved windows sharing an id, which the
        // input allows; the first keeps its partner
        for (qint32 i = 0; i < qint32(saved.size()); ++i) {
            const qint32 first = groupOf[size_t(i)];
            if (first < 0)
                continue;
            const Group& group = groups[size_t(first)];
            qint32& pair = partner[size_t(firstWithId[size_t(i)])];
            if (group.saved != i || group.live < 0 || pair >= 0)
                continue;
            pair = group.live;
            used[size_t(group.live)] = 1;
        }
    }
};

} // namespace

std::vector<qsizetype> windowMatchIndices(const QList<SavedWindow>& saved, const QList<SavedWindow>& live) {
    std::vector<qsizetype> result(size_t(saved.size()), -1);
    if (saved.isEmpty() || live.isEmpty())
        return result;
    Matching matching(saved, live);
    matching.pairById();
    matching.pairByKey(&SavedWindow::identifier);
    matching.pairByKey(&SavedWindow::title);
    for (qsizetype i = 0; i < saved.size(); ++i)
        result[size_t(i)] = matching.partnerOf(i);
    return result;
}

QHash<QUuid, QUuid> windowMatches(const QList<SavedWindow>& saved, const QList<SavedWindow>& live) {
    QHash<QUuid, QUuid> result;
    const std::vector<qsizetype> partners = windowMatchIndices(saved, live);
    result.reserve(saved.size());
    for (qsizetype i = 0; i < saved.size(); ++i)
        if (partners[size_t(i)] >= 0)
            result.insert(saved[i].id, live[partners[size_t(i)]].id);
    return result;
}
