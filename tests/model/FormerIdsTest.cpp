/*
 * Checks that setups and display names saved under the display ids older versions gave are found
 * again under the ids of now. A list of DisplaySource values goes through connect(), which yields
 * the displays with their ids of now and the former ids belonging to them. adoptFormerSetup and
 * adoptFormerNames then take saved data together with those former ids, and answer changed data or
 * nothing when there is nothing to move. The saved setups come from a fixture file, so the id
 * constants here, the EDID blocks and that file have to agree with each other.
 */
#include "model/FormerIds.h"
#include "model/ProfileStore.h"
#include "platform/Edid.h"
#include "support/EdidBlock.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// tests/fixtures/profiles/connector-bound.json, as older versions wrote it: a built-in panel without an
// EDID on eDP-1, a Dell without a serial on DP-1-1 (setup "Office", a pin "Writing"), and two identical
// LG monitors without serials on DP-1 and DP-2 (setup "Twins").
const QString builtinId = QStringLiteral("45EA7D25-D3A1-5A5B-B984-8F1F42D2F6C3");
// Twins share one EDID, so their former ids differ by connector alone.
const QString dellOnDp11 = QStringLiteral("26AB055F-1159-54CA-AF86-1F3C254B93AA");
const QString lgOnDp1 = QStringLiteral("4591D8C9-B8FF-591B-9688-EB453574E796");
const QString lgOnDp2 = QStringLiteral("2415CEC7-007F-5BCA-8F2E-1BB5BEBB6B3B");

// Reads the fixture from QUILLAMORE_FIXTURES, or from the folder beside this source's own when the
// variable is unset or empty. It uses EXPECT and ADD_FAILURE because an ASSERT can't stand in a
// function that returns a value; after a failure the caller gets an empty map.
Profiles olderFile() {
    QString root = qEnvironmentVariable("QUILLAMORE_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../fixtures");
    QFile file(root + QStringLiteral("/profiles/connector-bound.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "fixture missing";
    auto decoded = ProfileStore::decode(file.readAll());
    if (auto* profiles = std::get_if<Profiles>(&decoded))
        return *profiles;
    ADD_FAILURE() << "fixture does not decode";
    return {};
}

// No EDID at all, which is different from an EDID that parses but carries no serial.
const std::optional<EdidInfo> builtin = std::nullopt;
const std::optional<EdidInfo> dell = parseEdid(edidBlock("DEL", 5, 0, {{0xfc, "DELL P2419H"}}));
const std::optional<EdidInfo> lg = parseEdid(edidBlock("GSM", 9, 0, {}));
// The same maker and product as lg; only the serial field is filled, with a value the tests treat
// as no real serial.
const std::optional<EdidInfo> placeholder = parseEdid(edidBlock("GSM", 9, 0x01010101, {}));

struct Connected {
    QList<Display> displays;
    QHash<QString, QString> formerIds;
};

// What a backend reads: the displays with their ids now, and the ids older versions gave them.
Connected connect(const QList<DisplaySource>& sources) {
    Connected connected;
    // Ids are worked out for the whole list at once, since whether a monitor has a twin depends on
    // the others connected.
    const QStringList ids = displayIds(sources);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // Displays stand side by side in the order given: the second starts at x = 1920. The first
        // is the primary, and displays[i] belongs to sources[i], which the tests rely on when they
        // take displays[1] for the Dell.
        const Rect frame{i * 1920.0, 0, 1920, 1080};
        connected.displays.append(Display{ids[i], sources[i].connector, frame, frame, i == 0});
    }
    connected.formerIds = formerIds(sources);
    return connected;
}

// Ties the constants to formerDisplayId. The other tests look up the fixture by these ids, so a
// change in how former ids are computed shows here first.
TEST(FormerIds, TheFixtureHoldsTheIdsOlderVersionsGave) {
    EXPECT_EQ(formerDisplayId({builtin, "eDP-1"}), builtinId);
    EXPECT_EQ(formerDisplayId({dell, "DP-1-1"}), dellOnDp11);
    EXPECT_EQ(formerDisplayId({lg, "DP-1"}), lgOnDp1);
    EXPECT_EQ(formerDisplayId({lg, "DP-2"}), lgOnDp2);
}

TEST(FormerIds, TheConnectedSetupSavedByAnOlderVersionIsFound) {
    const Profiles file = olderFile();
    ASSERT_EQ(file.size(), 2);
    struct Case {
        const char* label;
        QList<DisplaySource> connected;
        const char* foundName; // the setup found under the key of now; nullptr: none is
        bool moved;            // found only once moved from its former key
    };
    const std::vector<Case> cases = {
        {"the serial-less monitor on its connector", {{builtin, "eDP-1"}, {dell, "DP-1-1"}}, "Office", true},
        {"twins without serials keep the ids they had",
         {{builtin, "eDP-1"}, {lg, "DP-1"}, {lg, "DP-2"}},
         "Twins",
         false},
        // older versions did not find it there either; nothing is guessed
        {"the serial-less monitor on another connector",
         {{builtin, "eDP-1"}, {dell, "DP-3-1"}},
         nullptr,
         false},
        {"one of the twins alone", {{builtin, "eDP-1"}, {lg, "DP-1"}}, nullptr, false},
        {"twins with a placeholder serial once shared one id",
         {{builtin, "eDP-1"}, {placeholder, "DP-1"}, {placeholder, "DP-2"}},
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Connected now = connect(c.connected);
        const QString key = Display::key(now.displays);
        const auto adopted = adoptFormerSetup(file, now.displays, now.formerIds);
        EXPECT_EQ(adopted.has_value(), c.moved);
        // Whether moved or not, the checks below look at the map a caller would end up with.
        const Profiles after = adopted.value_or(file);
        // Where no setup fits, the file must come through untouched, not merely lack the key.
        if (!c.foundName) {
            EXPECT_FALSE(after.contains(key));
            EXPECT_EQ(after, file);
            continue;
        }
        ASSERT_TRUE(after.contains(key));
        EXPECT_EQ(after.size(), file.size()); // moved, not copied
        const Profile& profile = after[key];
        EXPECT_EQ(profile.name, QString::fromLatin1(c.foundName));
        EXPECT_EQ(profile.id(), key);
        // every window and pin names a display connected now
        QList<Layout> layouts{profile.layout};
        for (const PinnedLayout& pin : profile.pins)
            layouts.append(pin.layout);
        for (const Layout& layout : layouts) {
            EXPECT_EQ(Display::key(layout.displays), key);
            // Ids must rise strictly, so the moved displays are sorted again under their new ids
            // and none appears twice.
            for (qsizetype i = 1; i < layout.displays.size(); ++i)
                EXPECT_LT(layout.displays[i - 1].id, layout.displays[i].id);
            // The key is the display ids joined by '|', so splitting it gives the ids a window may
            // name.
            for (const SavedWindow& window : layout.windows)
                EXPECT_TRUE(key.split('|').contains(window.display)) << window.app.toStdString();
        }
    }
}

TEST(FormerIds, OfficeMovesWithItsWindowsPinAndFrames) {
    const Profiles file = olderFile();
    const Connected now = connect({{builtin, "eDP-1"}, {dell, "DP-3-1"}});
    const Connected same = connect({{builtin, "eDP-1"}, {dell, "DP-1-1"}});
    // the id of today is the one the monitor has on any connector
    EXPECT_EQ(now.displays[1].id, same.displays[1].id);
    // Only the DP-1-1 desk is adopted; the DP-3-1 one serves just to compare ids.
    const auto adopted = adoptFormerSetup(file, same.displays, same.formerIds);
    ASSERT_TRUE(adopted);
    const Profile& office = adopted->value(Display::key(same.displays));
    // The former key is rebuilt from ids alone, with names and frames left empty. An absent key
    // would give an empty Profile, without the windows read below.
    const Profile& before = file.value(Display::key(
        QList<Display>{Display{builtinId, {}, {}, {}, true}, Display{dellOnDp11, {}, {}, {}, false}}));
    ASSERT_EQ(office.layout.windows.size(), 2);
    EXPECT_EQ(office.layout.windows[0].display, builtinId);
    EXPECT_EQ(office.layout.windows[1].display, same.displays[1].id);
    // Moving changes which display a window names, never where it stood.
    EXPECT_EQ(office.layout.windows[1].frame, before.layout.windows[1].frame);
    ASSERT_EQ(office.pins.size(), 1);
    EXPECT_EQ(office.pins[0].id, before.pins[0].id);
    EXPECT_EQ(office.pins[0].layout.windows[0].display, same.displays[1].id);
    // the moved profile encodes as any other
    const auto again = ProfileStore::decode(ProfileStore::encode(*adopted));
    ASSERT_TRUE(std::holds_alternative<Profiles>(again));
    EXPECT_EQ(std::get<Profiles>(again), *adopted);
}

// With setups under both the former key and the key of now, nothing is adopted, so a later save is
// not overwritten by an older one.
TEST(FormerIds, ASetupSavedUnderTheKeyOfNowIsNewerAndStays) {
    Profiles file = olderFile();
    const Connected now = connect({{builtin, "eDP-1"}, {dell, "DP-1-1"}});
    Profile newer;
    newer.name = QStringLiteral("Saved since");
    newer.layout.displays = now.displays;
    file.insert(Display::key(now.displays), newer);
    EXPECT_FALSE(adoptFormerSetup(file, now.displays, now.formerIds));
}

TEST(FormerIds, DisplayNamesAreFoundUnderTheIdsOfNow) {
    const Connected now = connect({{builtin, "eDP-1"}, {dell, "DP-1-1"}});
    const QString dellNow = now.displays[1].id;
    struct Case {
        const char* label;
        QMap<QString, QString> names;
        // No value means there is nothing to change. When both ids carry a name, the one under the
        // id of now wins and the former entry is dropped: "Left" goes and "Right" stays.
        std::optional<QMap<QString, QString>> expected;
    };
    const std::vector<Case> cases = {
        {"named under the former id",
         {{dellOnDp11, "Left"}, {builtinId, "Laptop"}},
         QMap<QString, QString>{{builtinId, "Laptop"}, {dellNow, "Left"}}},
        {"named since under the id of now",
         {{dellOnDp11, "Left"}, {dellNow, "Right"}},
         QMap<QString, QString>{{dellNow, "Right"}}},
        {"not named", {{builtinId, "Laptop"}}, std::nullopt},
        {"named under the id of now only", {{dellNow, "Right"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(adoptFormerNames(c.names, now.formerIds), c.expected);
    }
}

} // namespace

} // namespace quillamore
