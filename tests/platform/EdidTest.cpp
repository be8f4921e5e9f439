#include "platform/Edid.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// A 128-byte base block with the given vendor letters, product, serial and descriptors.
QByteArray block(const char* vendor, quint16 product, quint32 serial,
                 std::vector<std::pair<quint8, QByteArray>> descriptors) {
    QByteArray b(128, '\0');
    const char header[] = {0, char(0xff), char(0xff), char(0xff), char(0xff), char(0xff), char(0xff), 0};
    std::copy(header, header + 8, b.begin());
    const int code = ((vendor[0] - 'A' + 1) << 10) | ((vendor[1] - 'A' + 1) << 5) | (vendor[2] - 'A' + 1);
    b[8] = char(code >> 8);
    b[9] = char(code & 0xff);
    b[10] = char(product & 0xff);
    b[11] = char(product >> 8);
    for (int i = 0; i < 4; ++i)
        b[12 + i] = char((serial >> (8 * i)) & 0xff);
    // The first descriptor slot holds a detailed timing (non-zero pixel clock) in real blocks.
    b[54] = char(0x01);
    b[55] = char(0x1d);
    int offset = 72;
    for (const auto& [tag, text] : descriptors) {
        b[offset + 3] = char(tag);
        QByteArray padded = text;
        if (padded.size() < 13)
            padded.append('\n');
        padded = padded.leftJustified(13, ' ', true);
        for (int i = 0; i < 13; ++i)
            b[offset + 5 + i] = padded[i];
        offset += 18;
    }
    return b;
}

TEST(Edid, ParsesIdentityAndNames) {
    struct Case {
        const char* label;
        QByteArray data;
        std::optional<EdidInfo> expected;
    };
    const std::vector<Case> cases = {
        {"full", block("DEL", 0xa0c1, 0x31424c4c, {{0xff, "7KJ2C3"}, {0xfc, "DELL U2720Q"}}),
         EdidInfo{"DEL", 0xa0c1, 0x31424c4c, "7KJ2C3", "DELL U2720Q"}},
        {"name fills all 13 bytes", block("GSM", 1, 0, {{0xfc, "LG ULTRAFINE1"}}),
         EdidInfo{"GSM", 1, 0, "", "LG ULTRAFINE1"}},
        {"no descriptors", block("AUO", 0x403d, 0, {}), EdidInfo{"AUO", 0x403d, 0, "", ""}},
        {"first of each tag wins", block("SAM", 7, 9, {{0xfc, "First"}, {0xfc, "Second"}}),
         EdidInfo{"SAM", 7, 9, "", "First"}},
        {"too short", block("DEL", 1, 1, {}).left(127), std::nullopt},
        {"bad header", QByteArray(128, '\x01'), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(parseEdid(c.data), c.expected);
    }
}

TEST(Edid, ExtensionBlocksAreIgnored) {
    QByteArray data = block("DEL", 5, 6, {{0xfc, "Panel"}});
    data.append(QByteArray(128, '\x02'));
    const auto info = parseEdid(data);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->monitorName, "Panel");
}

TEST(Edid, DisplayIdsTellPanelsApartOnlyWhereTheyMust) {
    const auto serialA = parseEdid(block("DEL", 5, 1234, {}));
    const auto serialB = parseEdid(block("DEL", 5, 1235, {}));
    const auto textSerial = parseEdid(block("DEL", 5, 0, {{0xff, "ABC"}}));
    const auto noSerial = parseEdid(block("DEL", 5, 0, {}));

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
