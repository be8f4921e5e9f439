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
        EXPECT_EQ(parseEdid(c.data), c.expected);
    }
}

TEST(Edid, ExtensionBlocksAreIgnored) {
    QByteArray data = edidBlock("DEL", 5, 6, {{0xfc, "Panel"}});
    data.append(QByteArray(128, '\x02'));
    const auto info = parseEdid(data);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->monitorName, "Panel");
}

TEST(Edid, DisplayIdsTellPanelsApartOnlyWhereTheyMust) {
    const auto serialA = parseEdid(edidBlock("DEL", 5, 1234, {}));
    const auto serialB = parseEdid(edidBlock("DEL", 5, 1235, {}));
    const auto textSerial = parseEdid(edidBlock("DEL", 5, 0, {{0xff, "ABC"}}));
    const auto noSerial = parseEdid(edidBlock("DEL", 5, 0, {}));

    const QString id = displayUuid(serialA, "HDMI-1");
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(id, displayUuid(serialA, "HDMI-1")); // stable
    // A panel with a serial keeps its id on another port.
    EXPECT_EQ(displayUuid(serialA, "DP-2"), id);
    EXPECT_EQ(displayUuid(textSerial, "DP-2"), displayUuid(textSerial, "HDMI-1"));
    EXPECT_NE(displayUuid(serialB, "HDMI-1"), id);
    // Identical panels without serials stay apart by port.
    EXPECT_NE(displayUuid(noSerial, "DP-1"), displayUuid(noSerial, "DP-2"));
    EXPECT_NE(displayUuid(std::nullopt, "DUMMY0"), displayUuid(std::nullopt, "DUMMY1"));
    EXPECT_EQ(displayUuid(std::nullopt, "DUMMY0"), displayUuid(std::nullopt, "DUMMY0"));
}

} // namespace

} // namespace quillamore
