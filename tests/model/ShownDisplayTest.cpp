/*
 * Checks how shownDisplays turns a list of displays into numbered, titled entries, and how titleOf
 * finds a title again by id. Displays come from a small local helper, and names from a rule that
 * looks up a map of user names. Numbers start at 1 and follow desk order, so two displays with the
 * same name still get different titles.
 */
#include "model/ShownDisplay.h"

#include <QMap>

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// The frame also serves as the usable area and no display is primary, so only id, name and
// position vary.
Display display(const QString& id, const QString& name, double x, double y = 0) {
    const Rect frame{x, y, 1920, 1080};
    return Display{id, name, frame, frame, false};
}

// The program's rule: the user's name for the id, else the platform's.
DisplayNameRule userNames(const QMap<QString, QString>& names) {
    // The map is captured by value, so the rule stays valid after the argument is gone.
    return [names](const Display& d) { return names.value(d.id, d.name); };
}

TEST(ShownDisplays, TwinsReadApartByDeskOrderAndTheUsersNames) {
    struct Case {
        const char* what;
        QList<Display> displays;
        QMap<QString, QString> names;
        QStringList titles; // in desk order
    };
    // The left display has the later id. With only A named, sorting by id would give "1 · Right"
    // instead of the expected "2 · Right".
    const Display left = display("B", "DELL U2720Q", 0);
    const Display right = display("A", "DELL U2720Q", 1920);
    const QList<Case> cases = {
        {"twins, listed right one first", {right, left}, {}, {"1 · DELL U2720Q", "2 · DELL U2720Q"}},
        {"one twin named", {left, right}, {{"A", "Right"}}, {"1 · DELL U2720Q", "2 · Right"}},
        {"named after the other twin",
         {left, right},
         {{"A", "DELL U2720Q"}},
         {"1 · DELL U2720Q", "2 · DELL U2720Q"}},
        {"both named alike", {left, right}, {{"A", "Dell"}, {"B", "Dell"}}, {"1 · Dell", "2 · Dell"}},
        {"stacked: the upper one first",
         {display("L", "LG", 0, 1080), display("U", "LG", 0, 0)},
         {},
         {"1 · LG", "2 · LG"}},
        {"a display without a name", {left, display("C", "", 3840)}, {}, {"1 · DELL U2720Q", "2"}},
        {"a user's name given to no display here", {left}, {{"Z", "Gone"}}, {"1 · DELL U2720Q"}},
        {"no displays", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList titles;
        int expectedNumber = 0;
        for (const ShownDisplay& shown : shownDisplays(c.displays, userNames(c.names))) {
            EXPECT_EQ(shown.number, ++expectedNumber);
            EXPECT_EQ(shown.title, displayTitle(shown.number, shown.name));
            titles.append(shown.title);
        }
        // An empty or short result passes the loop above unnoticed; comparing the whole list
        // catches it.
        EXPECT_EQ(titles, c.titles);
    }
}

TEST(ShownDisplays, WithoutARuleEachGoesByItsOwnNameAndTitlesAreFoundById) {
    const QList<ShownDisplay> shown =
        shownDisplays({display("A", "DELL U2720Q", 1920), display("B", "DELL U2720Q", 0)});
    EXPECT_EQ(shown, (QList<ShownDisplay>{{"B", 1, "DELL U2720Q", "1 · DELL U2720Q"},
                                          {"A", 2, "DELL U2720Q", "2 · DELL U2720Q"}}));
    EXPECT_EQ(titleOf(shown, "A"), "2 · DELL U2720Q");
    // a display that is not among them is at least not taken for another
    EXPECT_EQ(titleOf(shown, "C"), "C");
}

} // namespace

} // namespace quillamore
