#include "placement/WindowMatching.h"

#include <QHashFunctions>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace quillamore {

// Matching reads every window several times, and with thousands of windows the records, their strings
// and any node-based hash no longer fit in the core's cache. So each list is read once, in order, into
// a dense array of ids and key hashes; the passes walk those arrays and find windows in open-addressing
// tables of small (tag, index) cells, fetched ahead of use; records and strings are read again only to
// confirm a hash hit. The bookkeeping lives in arrays indexed by position.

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

// 0 stands for an empty key, which never pairs anything.
quint64 keyHash(size_t appHash, const QString& key) {
    if (key.isEmpty())
        return 0;
    const quint64 hash = mix(qHash(QStringView(key), appHash));
    return hash == 0 ? 1 : hash;
}

// What the passes need of one window: 32 bytes instead of a record and four strings.
struct Keys {
    QUuid id;
    quint64 identifier; // hash of (app, identifier), 0 when there is none
    quint64 title;      // hash of (app, title), 0 when there is none
};

// How far ahead a loop fetches what it will read at random: enough iterations to cover a miss to the
// outer caches, few enough that the fetched lines are still there when they are used.
constexpr size_t ahead = 8;

std::vector<Keys> keysOf(const QList<SavedWindow>& windows) {
    std::vector<Keys> keys;
    keys.reserve(size_t(windows.size()));
    const size_t count = size_t(windows.size());
    for (size_t i = 0; i < count; ++i) {
        // the records come in order, but their strings lie wherever they were allocated
        if (i + ahead < count) {
            const SavedWindow& next = windows[qsizetype(i + ahead)];
            __builtin_prefetch(next.app.constData());
            __builtin_prefetch(next.identifier.constData());
            __builtin_prefetch(next.title.constData());
        }
        const SavedWindow& window = windows[qsizetype(i)];
        const size_t app = qHash(window.app);
        keys.push_back(Keys{window.id, keyHash(app, window.identifier), keyHash(app, window.title)});
    }
    return keys;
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

    // Starts loading the first cell a probe for this hash will read.
    void prefetch(quint64 hash) const { __builtin_prefetch(&cells[size_t(hash) & mask]); }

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
    const std::vector<Keys> savedKeys;
    const std::vector<Keys> liveKeys;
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
        , savedKeys(keysOf(savedWindows))
        , liveKeys(keysOf(liveWindows))
        , firstWithId(size_t(savedWindows.size()))
        , partner(size_t(savedWindows.size()), -1)
        , used(size_t(liveWindows.size()), 0)
        , savedIndex(savedWindows.size())
        , groups(size_t(savedWindows.size()))
        , groupOf(size_t(savedWindows.size())) {}

    qint32 partnerOf(size_t s) const { return partner[size_t(firstWithId[s])]; }

    void pairById() {
        const size_t savedCount = savedKeys.size();
        const size_t liveCount = liveKeys.size();
        for (size_t i = 0; i < savedCount; ++i) {
            if (i + ahead < savedCount)
                savedIndex.prefetch(idHash(savedKeys[i + ahead].id));
            const QUuid& id = savedKeys[i].id;
            firstWithId[i] = savedIndex.findOrInsert(
                idHash(id), qint32(i), [&](qint32 other) { return savedKeys[size_t(other)].id == id; });
        }

        // Ids are unique in a scan; should one repeat, the later window answers for it and the earlier
        // one is never offered, so no live id can be paired twice.
        FlatIndex liveById(live.size());
        const auto sameLive = [&](const QUuid& id) {
            return [&](qint32 other) { return liveKeys[size_t(other)].id == id; };
        };
        for (size_t i = 0; i < liveCount; ++i) {
            if (i + ahead < liveCount)
                liveById.prefetch(idHash(liveKeys[i + ahead].id));
            const QUuid& id = liveKeys[i].id;
            const qint32 earlier = liveById.put(idHash(id), qint32(i), sameLive(id));
            if (earlier >= 0)
                used[size_t(earlier)] = 1;
        }

        for (size_t i = 0; i < savedCount; ++i) {
            if (i + ahead < savedCount)
                liveById.prefetch(idHash(savedKeys[i + ahead].id));
            const QUuid& id = savedKeys[i].id;
            const qint32 l = liveById.find(idHash(id), sameLive(id));
            // a repeated saved id meets the same live window again: the pair stays the same
            if (l < 0 || live[l].app != saved[qsizetype(i)].app)
                continue;
            partner[size_t(firstWithId[i])] = l;
            used[size_t(l)] = 1;
        }
    }

    // One pass over what the earlier passes left: windows are paired only when their (app, key) group
    // has exactly one member on each side. Equal hashes are confirmed on the strings themselves.
    void pairByKey(quint64 Keys::* hashOf, QString SavedWindow::* field) {
        const size_t savedCount = savedKeys.size();
        const size_t liveCount = liveKeys.size();
        const auto sameGroup = [&](const SavedWindow& window) {
            return [&](qint32 other) {
                const SavedWindow& member = saved[other];
                return member.*field == window.*field && member.app == window.app;
            };
        };

        savedIndex.clear();
        bool anyGroup = false;
        for (size_t i = 0; i < savedCount; ++i) {
            if (i + ahead < savedCount)
                savedIndex.prefetch(savedKeys[i + ahead].*hashOf);
            const quint64 hash = savedKeys[i].*hashOf;
            if (hash == 0 || partnerOf(i) >= 0) {
                groupOf[i] = -1;
                continue;
            }
            const qint32 first = savedIndex.findOrInsert(hash, qint32(i), sameGroup(saved[qsizetype(i)]));
            groupOf[i] = first;
            if (size_t(first) == i)
                groups[i] = Group{first, -1};
            else
                groups[size_t(first)].saved = -2;
            anyGroup = true;
        }
        if (!anyGroup)
            return;

        for (size_t i = 0; i < liveCount; ++i) {
            if (i + ahead < liveCount)
                savedIndex.prefetch(liveKeys[i + ahead].*hashOf);
            const quint64 hash = liveKeys[i].*hashOf;
            if (hash == 0 || used[i])
                continue;
            // a live group no saved window asks for cannot pair anything
            const qint32 first = savedIndex.find(hash, sameGroup(live[qsizetype(i)]));
            if (first < 0)
                continue;
            qint32& member = groups[size_t(first)].live;
            member = member == -1 ? qint32(i) : -2;
        }

        // pairs are made in saved order: that decides between saved windows sharing an id, which the
        // input allows; the first keeps its partner
        for (size_t i = 0; i < savedCount; ++i) {
            const qint32 first = groupOf[i];
            if (first < 0)
                continue;
            const Group& group = groups[size_t(first)];
            qint32& pair = partner[size_t(firstWithId[i])];
            if (size_t(group.saved) != i || group.live < 0 || pair >= 0)
                continue;
            pair = group.live;
            used[size_t(group.live)] = 1;
        }
    }

    void run() {
        pairById();
        pairByKey(&Keys::identifier, &SavedWindow::identifier);
        pairByKey(&Keys::title, &SavedWindow::title);
    }
};

} // namespace

std::vector<qsizetype> windowMatchIndices(const QList<SavedWindow>& saved, const QList<SavedWindow>& live) {
    std::vector<qsizetype> result(size_t(saved.size()), -1);
    if (saved.isEmpty() || live.isEmpty())
        return result;
    Matching matching(saved, live);
    matching.run();
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = matching.partnerOf(i);
    return result;
}

QHash<QUuid, QUuid> windowMatches(const QList<SavedWindow>& saved, const QList<SavedWindow>& live) {
    QHash<QUuid, QUuid> result;
    if (saved.isEmpty() || live.isEmpty())
        return result;
    Matching matching(saved, live);
    matching.run();
    result.reserve(saved.size());
    // the ids come from the dense arrays, not from the records
    for (size_t i = 0; i < matching.savedKeys.size(); ++i)
        if (const qint32 l = matching.partnerOf(i); l >= 0)
            result.insert(matching.savedKeys[i].id, matching.liveKeys[size_t(l)].id);
    return result;
}

} // namespace quillamore
