/*
 * Checks how a monitor's EDID bytes are read and how displays get their ids from them. `edidBlock`
 * builds the bytes, `parseEdid` turns them into an optional `EdidInfo`, and that together with a
 * connector name makes a `DisplaySource`. `formerDisplayId` takes one such source, while
 * `displayIds` takes the whole list connected together, because an id can depend on its
 * neighbours. Ids are compared only with each other and checked for form, so no expected id is
 * written out here.
 */
#include "platform/Edid.h"

#include "support/EdidBlock.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

TEST(Edid, ParsesIdentityAndNames) {
    struct Case {
        const char* label;
        QByteArray data;
        std::optional<EdidInfo> expected;
    };
    // Tag 0xff ends up in the serial text and 0xfc in the monitor name. The 13-byte name leaves no
    // room for a terminator in its descriptor. Among the rejected inputs, 127 bytes is one short
    // of a base block, and the bad header has the full 128 bytes, so only its content can fail it.
    const std::vector<Case> cases = {
        {"full", edidBlock("DEL", 0xa0c1, 0x31424c4c, {{0xff, "7KJ2C3"}, {0xfc, "DELL U2720Q"}}),
         EdidInfo{"DEL", 0xa0c1, 0x31424c4c, "7KJ2C3", "DELL U2720Q"}},
        {"name fills all 13 bytes", edidBlock("GSM", 1, 0, {{0xfc, "LG ULTRAFINE1"}}),
         EdidInfo{"GSM", 1, 0, "", "LG ULTRAFINE1"}},
        {"no descriptors", edidBlock("AUO", 0x403d, 0, {}), EdidInfo{"AUO", 0x403d, 0, "", ""}},
        {"first of each tag wins", edidBlock("SAM", 7, 9, {{0xfc, "First"}, {0xfc, "Second"}}),
         EdidInfo{"SAM", 7, 9, "", "First"}},
        {"too short", edidBlock("DEL", 1, 1, {}).left(127), std::nullopt},
        {"bad header", QByteArray(128, '\x01'), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Whole optionals are compared: a block without descriptors must give a value with empty
        // strings, which is not the same as `nullopt`.
        EXPECT_EQ(parseEdid(c.data), c.expected);
    }
}

TEST(Edid, ExtensionBlocksAreIgnored) {
    QByteArray data = edidBlock("DEL", 5, 6, {{0xfc, "Panel"}});
    // The input is now longer than the 128-byte base block, so the parser may demand at least that
    // length but not exactly that length.
    data.append(QByteArray(128, '\x02'));
    const auto info = parseEdid(data);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->monitorName, "Panel");
}

// The ids older versions gave one display at a time, which their profiles carry.
TEST(Edid, FormerIdsTellPanelsApartOnlyWhereTheyHadTo) {
    // Each call sees a single display, so a former id cannot depend on what else is connected.
    const auto former = [](const std::optional<EdidInfo>& edid, const char* connector) {
        return formerDisplayId({edid, QString::fromLatin1(connector)});
    };
    // All four share vendor and product and differ only in the serial: a number, the next number,
    // a text with the number 0, and none at all.
    const auto serialA = parseEdid(edidBlock("DEL", 5, 1234, {}));
    const auto serialB = parseEdid(edidBlock("DEL", 5, 1235, {}));
    const auto textSerial = parseEdid(edidBlock("DEL", 5, 0, {{0xff, "ABC"}}));
    const auto noSerial = parseEdid(edidBlock("DEL", 5, 0, {}));

    const QString id = former(serialA, "HDMI-1");
    // 36 characters is a UUID without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(id, former(serialA, "HDMI-1")); // stable
    // A panel with a serial keeps its id on another port.
    EXPECT_EQ(former(serialA, "DP-2"), id);
    EXPECT_EQ(former(textSerial, "DP-2"), former(textSerial, "HDMI-1"));
    // Same model and same connector, so only the serial, 1234 against 1235, can tell these two
    // apart.
    EXPECT_NE(former(serialB, "HDMI-1"), id);
    // Identical panels without serials stay apart by port.
    EXPECT_NE(former(noSerial, "DP-1"), former(noSerial, "DP-2"));
    EXPECT_NE(former(std::nullopt, "DUMMY0"), former(std::nullopt, "DUMMY1"));
    EXPECT_EQ(former(std::nullopt, "DUMMY0"), former(std::nullopt, "DUMMY0"));
}

// Each case names the displays connected together and which of their ids must be equal to which.
TEST(Edid, DisplayIdsOfDisplaysConnectedTogether) {
    const auto serial = parseEdid(edidBlock("DEL", 5, 1234, {}));
    const auto otherSerial = parseEdid(edidBlock("DEL", 5, 1235, {}));
    const auto placeholder = parseEdid(edidBlock("DEL", 5, 0x01010101, {}));
    const auto noSerial = parseEdid(edidBlock("DEL", 5, 0, {}));
    // A serial text that two panels of one model share, so it cannot tell them apart when both are
    // connected.
    const auto sameText = parseEdid(edidBlock("GSM", 9, 0, {{0xff, "000000000000"}}));
    const auto otherModel = parseEdid(edidBlock("DEL", 6, 0, {}));
    auto on = [](const std::optional<EdidInfo>& edid, const char* connector) {
        return DisplaySource{edid, QString::fromLatin1(connector)};
    };
    struct Case {
        const char* label;
        QList<DisplaySource> before;
        QList<DisplaySource> after;
        // for each display of `after`: the index in `before` whose id it keeps, or -1 for a new id
        std::vector<int> keeps;
    };
    // In the swapped pair, `after[0]` sits on DP-2 and must have the id of `before[1]`, which was
    // on DP-2: among twins the id follows the connector. In the case of the twin alone, the single
    // panel's id does not involve the connector, so once a second one joins, even the panel still
    // on DP-1 gets a new id.
    const std::vector<Case> cases = {
        {"a serial on another connector", {on(serial, "DP-1")}, {on(serial, "DP-3")}, {0}},
        {"no serial on another connector", {on(noSerial, "DP-1-1")}, {on(noSerial, "DP-3-1")}, {0}},
        {"a placeholder serial on another connector",
         {on(placeholder, "DP-1")},
         {on(placeholder, "HDMI-1")},
         {0}},
        {"a unique panel keeps its id beside a twin pair",
         {on(serial, "eDP-1"), on(noSerial, "DP-1"), on(noSerial, "DP-2")},
         {on(serial, "eDP-1"), on(noSerial, "DP-1"), on(noSerial, "DP-2")},
         {0, 1, 2}},
        {"twins swapped over their cables swap ids",
         {on(placeholder, "DP-1"), on(placeholder, "DP-2")},
         {on(placeholder, "DP-2"), on(placeholder, "DP-1")},
         {1, 0}},
        {"a twin alone is no longer told by its connector",
         {on(noSerial, "DP-1")},
         {on(noSerial, "DP-1"), on(noSerial, "DP-2")},
         {-1, -1}},
        {"without an EDID the connector is all there is",
         {on(std::nullopt, "DUMMY0")},
         {on(std::nullopt, "DUMMY1")},
         {-1}},
        {"another serial is another monitor", {on(serial, "DP-1")}, {on(otherSerial, "DP-1")}, {-1}},
        {"another model is another monitor", {on(noSerial, "DP-1")}, {on(otherModel, "DP-1")}, {-1}},
        {"the same serial text twice",
         {on(sameText, "DP-1"), on(sameText, "DP-2")},
         {on(sameText, "DP-1"), on(sameText, "DP-2")},
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList before = displayIds(c.before);
        const QStringList after = displayIds(c.after);
        // The loops below index both lists by position, so a wrong size has to end the test here.
        ASSERT_EQ(before.size(), c.before.size());
        ASSERT_EQ(after.size(), c.after.size());
        for (const QStringList& ids : {before, after}) {
            for (const QString& id : ids) {
                EXPECT_EQ(id.size(), 36);
                EXPECT_EQ(id, id.toUpper());
                // no two displays connected together share an id
                EXPECT_EQ(ids.count(id), 1) << id.toStdString();
            }
        }
        for (size_t i = 0; i < c.keeps.size(); ++i) {
            // For -1 the id must be missing from the whole of `before`, not just differ at the
            // same index; otherwise a display could take over another one's id unnoticed.
            if (c.keeps[i] >= 0)
                EXPECT_EQ(after[qsizetype(i)], before[c.keeps[i]]) << "display " << i;
            else
                EXPECT_FALSE(before.contains(after[qsizetype(i)])) << "display " << i;
        }
    }
}

// Profiles of older versions carry these ids; displays whose id did not change must not look moved.
TEST(Edid, FormerIdsDifferOnlyForUniquePanelsWithoutSerial) {
    struct Case {
        const char* label;
        DisplaySource display;
        bool same;
    };
    // `same` is false only without any serial: the former id then varies with the connector, while
    // `displayIds` leaves the connector out for a panel that has no twin. A placeholder serial
    // keeps its former id as long as the panel is alone.
    const std::vector<Case> cases = {
        {"serial", {parseEdid(edidBlock("DEL", 5, 1234, {})), "DP-1"}, true},
        {"serial text", {parseEdid(edidBlock("DEL", 5, 0, {{0xff, "7QFX123"}})), "DP-1"}, true},
        {"placeholder serial", {parseEdid(edidBlock("DEL", 5, 0x01010101, {})), "DP-1"}, true},
        {"no EDID", {std::nullopt, "DUMMY0"}, true},
        {"no serial", {parseEdid(edidBlock("DEL", 5, 0, {})), "DP-1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The list holds one display, so nothing connected beside it can influence the id.
        EXPECT_EQ(displayIds({c.display}).front() == formerDisplayId(c.display), c.same);
    }
    // twins without a serial keep the ids older versions gave them
    const auto twin = parseEdid(edidBlock("DEL", 5, 0, {}));
    // With two alike, `displayIds` has to fall back on the connector as well, so both ways of
    // making ids meet again, in the order of the input.
    const QList<DisplaySource> twins{{twin, "DP-1"}, {twin, "DP-2"}};
    EXPECT_EQ(displayIds(twins), QStringList({formerDisplayId(twins[0]), formerDisplayId(twins[1])}));
}

} // namespace

} // namespace quillamore
