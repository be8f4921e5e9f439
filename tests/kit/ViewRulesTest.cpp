/*
 * Checks the line of text and the status dot shown for a saved layout. savedLine is given no
 * profile, then one with a single window, then one with three, and must return the exact
 * German-dated string. statusIsGood is run over a table of flags. Locale and time zone are passed
 * in as arguments, so the expected strings are spelled out in full.
 */
#include "kit/ViewRules.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace kit {

namespace {

// A new UUID per call keeps two windows of the same app distinct.
SavedWindow window(const QString& app) {
    return SavedWindow{QUuid::createUuid(), app, {}, app, QStringLiteral("L"), {10, 10, 400, 300}, {}};
}

TEST(ViewTexts, SavedLineCountsWindowsAndDatesInTheUsersLocale) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QTimeZone utc = QTimeZone::utc();
    Profile one{QStringLiteral("Desk"), Layout{{}, {}, {window(QStringLiteral("a"))}}, {}};
    // Set before one is copied into three, so both lines show the same instant: 14:03 in UTC is
    // 23:03 in Tokyo, nine hours ahead.
    one.layout.date = Date::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 3), utc));
    Profile three = one;
    three.layout.windows = {window(QStringLiteral("a")), window(QStringLiteral("b")),
                            window(QStringLiteral("c"))};

    EXPECT_EQ(savedLine(std::nullopt, german, utc), QStringLiteral("No saved layout for these displays."));
    EXPECT_EQ(savedLine(one, german, utc), QStringLiteral("1 saved window · 05.03.24 14:03"));
    EXPECT_EQ(savedLine(three, german, utc), QStringLiteral("3 saved windows · 05.03.24 14:03"));
    // shown in the user's time zone, not the file's
    EXPECT_EQ(savedLine(three, german, QTimeZone(QByteArrayLiteral("Asia/Tokyo"))),
              QStringLiteral("3 saved windows · 05.03.24 23:03"));
}

TEST(ViewTexts, StatusDot) {
    struct Case {
        bool trusted, automatic, storeError, good;
    };
    // waiting for displays and an inactive session keep the dot green; pause, no access, storage don't
    const Case cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusIsGood(c.trusted, c.automatic, c.storeError), c.good)
            << c.trusted << c.automatic << c.storeError;
}

} // namespace

} // namespace kit

} // namespace quillamore
