/*
 * Pins which live window each saved one is paired with by windowMatches. The cases show passes in
 * a fixed order, by id, then identifier, then title, each within one application, and an
 * identifier or title pairs only when it is unique on both sides among the windows still free. A
 * table row holds the two window lists and the expected pairs, and one parameterized test runs
 * each row with the live list as given and reversed.
 */
#include "placement/WindowMatching.h"
#include "placement/Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quillamore {

namespace {

// The number lands in data1, the field numbered() reads it back from.
QUuid uuid(int n) {
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Display and frame are the same for each window, so a pair can only come from the id, app,
// identifier or title.
SavedWindow win(int id, const QString& app, const QString& identifier, const QString& title) {
    return SavedWindow{uuid(id), app, identifier, title, "D", Rect{0, 0, 10, 10}, {}};
}

// Turns the ids back into the small numbers of the table. QHash has no fixed order; the sorted map
// prints the same way each time when a comparison fails.
std::map<int, int> numbered(const QHash<QUuid, QUuid>& pairs) {
    std::map<int, int> result;
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        result[int(it.key().data1)] = int(it.value().data1);
    return result;
}

struct Case {
    const char* name;
    QList<SavedWindow> saved;
    QList<SavedWindow> live;
    std::map<int, int> expected; // saved id -> live id
};

class WindowMatching : public ::testing::TestWithParam<Case> {};

// In the row where the identifier pass comes first, saved 1 shares its identifier with live 102
// and its title with live 101, and 102 wins. Saved 2 then stays unpaired, because the only live
// window with its title is taken.
TEST_P(WindowMatching, PairsOnlyUniqueCandidates) {
    const Case& c = GetParam();
    // The generated test names carry just an index, so the row's name is added to the failure
    // message.
    SCOPED_TRACE(c.name);
    // Paired windows leave the later passes, which can make a title unique again: two saved and
    // two live windows are titled T, the identifier pairs 1 with 101, and the title then pairs 2
    // with 102.
    EXPECT_EQ(numbered(windowMatches(c.saved, c.live)), c.expected);

    // within a pass no group order matters, so neither does the order of the live list
    QList<SavedWindow> reversed = c.live;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(numbered(windowMatches(c.saved, reversed)), c.expected);
}

// Saved ids are below 100, live ids from 100, unless a case is about equal ids.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowMatching,
    ::testing::Values(
        Case{"same id and app, whatever the titles",
             {win(1, "A", "", "old")},
             {win(1, "A", "", "new")},
             {{1, 1}}},
        Case{"same id, other app: each pairs elsewhere by title",
             {win(1, "A", "", "T"), win(2, "B", "", "X")},
             {win(1, "B", "", "X"), win(101, "A", "", "T")},
             {{1, 101}, {2, 1}}},
        Case{"identifier, even with other titles",
             {win(1, "A", "main", "T")},
             {win(101, "A", "main", "U")},
             {{1, 101}}},
        Case{"two saved with one title",
             {win(1, "A", "", "T"), win(2, "A", "", "T")},
             {win(101, "A", "", "T")},
             {}},
        Case{"two live with one title",
             {win(1, "A", "", "T")},
             {win(101, "A", "", "T"), win(102, "A", "", "T")},
             {}},
        Case{"the app is part of the key", {win(1, "A", "main", "T")}, {win(101, "B", "main", "T")}, {}},
        Case{"ambiguous identifier, unique title",
             {win(1, "A", "doc", "One"), win(2, "A", "doc", "Two")},
             {win(101, "A", "doc", "One"), win(102, "A", "doc", "Two"), win(103, "A", "doc", "Three")},
             {{1, 101}, {2, 102}}},
        Case{"identifier pass before title pass",
             {win(1, "A", "main", "T"), win(2, "A", "", "U")},
             {win(101, "A", "", "T"), win(102, "A", "main", "U")},
             {{1, 102}}},
        Case{"a live window taken by id is not offered again",
             {win(1, "A", "main", "T"), win(2, "A", "main", "T")},
             {win(1, "A", "main", "T")},
             {{1, 1}}},
        Case{"title candidates are recomputed after the identifier pass",
             {win(1, "A", "main", "T"), win(2, "A", "", "T")},
             {win(101, "A", "main", "T"), win(102, "A", "", "T")},
             {{1, 101}, {2, 102}}},
        Case{"untitled windows pair only by id",
             {win(1, "A", "", ""), win(2, "A", "", "")},
             {win(2, "A", "", ""), win(101, "A", "", "")},
             {{2, 2}}},
        Case{"a repeated saved id takes one live window",
             {win(1, "A", "", "T"), win(1, "A", "", "U")},
             {win(101, "A", "", "T"), win(102, "A", "", "U")},
             {{1, 101}}},
        Case{"nothing saved", {}, {win(101, "A", "", "T")}, {}},
        Case{"nothing live", {win(1, "A", "", "T")}, {}, {}}));

} // namespace

} // namespace quillamore
