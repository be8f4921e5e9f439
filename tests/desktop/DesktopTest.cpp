/*
 * Checks how Desktop turns raw screens into displays and how it decides that a session is
 * inactive. Rows of two tables drive the parameterized tests: a row fills a fake, the Desktop
 * function runs on it, and the result is compared with the row's expected values. Screen rows give
 * frames with y growing upwards and expect y growing downwards from the top of the first screen in
 * the list. Two plain tests load a recorded screen list instead, to cover a failed read and a
 * realistic pair of monitors. Each test builds its own fake, so no state passes between them.
 */
#include "desktop/Desktop.h"

#include "support/FakeScreens.h"
#include "support/FakeSession.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// The first letters sort A, B, C while the last digits run 2, 1, 3, so a sort that looked at the
// wrong end of the id would give another order.
const QString uuidA = QStringLiteral("A0000000-0000-5000-8000-000000000002");
const QString uuidB = QStringLiteral("B0000000-0000-5000-8000-000000000001");
const QString uuidC = QStringLiteral("C0000000-0000-5000-8000-000000000003");

// The uuids are keyed by screen number. A number without an entry stands for a screen whose uuid
// cannot be found.
struct ScreenCase {
    const char* name;
    QList<Screen> screens;
    QHash<quint32, QString> uuids;
    QList<Display> expected;
};

// googletest finds this overload through the argument's namespace. Without it, a failing row would
// be printed as the raw bytes of the struct instead of its name.
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

// The number is a QVariant so that rows can also pass an invalid value or a text, which must not
// count as a screen number.
Screen screen(QVariant number, const QString& name, Rect frame, Rect visible) {
    return Screen{std::move(number), name, frame, visible};
}

class DisplaysTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(DisplaysTest, ConvertsSortsAndSkips) {
    const ScreenCase& c = GetParam();
    FakeScreens screens;
    screens.setScreens(c.screens);
    for (auto it = c.uuids.begin(); it != c.uuids.end(); ++it)
        screens.setUuid(it.key(), it.value());

    // A read without a result makes value() throw, so a row cannot mistake a failed read for an
    // empty list.
    const QList<Display> displays = Desktop::displays(screens).value();

    // This must be fatal, as the loop indexes both lists by the same position.
    ASSERT_EQ(displays.size(), c.expected.size());
    // Comparing by position checks the sort order too, and comparing field by field shows which
    // part of the conversion went wrong.
    for (qsizetype i = 0; i < displays.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(displays[i].id, c.expected[i].id);
        EXPECT_EQ(displays[i].name, c.expected[i].name);
        EXPECT_EQ(displays[i].frame, c.expected[i].frame);
        EXPECT_EQ(displays[i].visible, c.expected[i].visible);
        EXPECT_EQ(displays[i].primary, c.expected[i].primary);
    }
}

const Rect laptop{0, 0, 1440, 900};

// The expected y is H - (y + height), where H is the height of the first screen. With H = 900, a
// visible area at y 0 and 875 high gives 900 - 875 = 25, a screen at y 900 and 1080 high gives 900
// - 1980 = -1080, and one at y 0 and 1080 high gives -180. In the row on left out screens, the
// text "2" is refused although number 2 has a uuid, and "Kept" does not become primary, because it
// is not first in the input list.
INSTANTIATE_TEST_SUITE_P(
    Screens, DisplaysTest,
    testing::Values(ScreenCase{"menuBarAtTop",
                               {screen(1u, "Built-in", laptop, {0, 0, 1440, 875})},
                               {{1, uuidA}},
                               {{uuidA, "Built-in", {0, 0, 1440, 900}, {0, 25, 1440, 875}, true}}},
                    ScreenCase{"aboveThePrimaryHasNegativeY",
                               {screen(1u, "Built-in", laptop, laptop),
                                screen(2u, "Above", {0, 900, 1920, 1080}, {0, 900, 1920, 1050})},
                               {{1, uuidA}, {2, uuidB}},
                               {{uuidA, "Built-in", laptop, laptop, true},
                                {uuidB, "Above", {0, -1080, 1920, 1080}, {0, -1050, 1920, 1050}, false}}},
                    ScreenCase{
                        "leftOfThePrimary",
                        {screen(1u, "Built-in", laptop, laptop),
                         screen(2u, "Left", {-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1080})},
                        {{1, uuidA}, {2, uuidB}},
                        {{uuidA, "Built-in", laptop, laptop, true},
                         {uuidB, "Left", {-1920, -180, 1920, 1080}, {-1920, -180, 1920, 1080}, false}}},
                    // primary stays with the first screen of the list, the order is by id
                    ScreenCase{"sortedByIdPrimaryByListOrder",
                               {screen(1u, "First", laptop, laptop),
                                screen(2u, "Second", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080})},
                               {{1, uuidB}, {2, uuidA}},
                               {{uuidA, "Second", {1440, -180, 1920, 1080}, {1440, -180, 1920, 1080}, false},
                                {uuidB, "First", laptop, laptop, true}}},
                    ScreenCase{"equalIdsKeepListOrder",
                               {screen(1u, "One", laptop, laptop),
                                screen(2u, "Two", {1440, 0, 1440, 900}, {1440, 0, 1440, 900})},
                               {{1, uuidA}, {2, uuidA}},
                               {{uuidA, "One", laptop, laptop, true},
                                {uuidA, "Two", {1440, 0, 1440, 900}, {1440, 0, 1440, 900}, false}}},
                    ScreenCase{"withoutNumberOrUuidLeftOut",
                               {screen(QVariant(), "NoNumber", laptop, laptop),
                                screen(QStringLiteral("2"), "TextNumber", laptop, laptop),
                                screen(3u, "NoUuid", laptop, laptop),
                                screen(4u, "Kept", {1440, 0, 800, 600}, {1440, 0, 800, 600})},
                               {{2, uuidB}, {4, uuidC}},
                               {{uuidC, "Kept", {1440, 300, 800, 600}, {1440, 300, 800, 600}, false}}},
                    // H comes from the first screen even when that screen is left out
                    ScreenCase{"heightFromTheFirstScreenEvenWhenSkipped",
                               {screen(1u, "Skipped", {0, 0, 1000, 1000}, laptop),
                                screen(2u, "Kept", {0, 0, 1440, 900}, {0, 0, 1440, 900})},
                               {{2, uuidA}},
                               {{uuidA, "Kept", {0, 100, 1440, 900}, {0, 100, 1440, 900}, false}}},
                    ScreenCase{"fractionsAreNotRounded",
                               {screen(1u, "Built-in", {0, 0, 1512, 982.5}, {0, 0, 1512, 950.25})},
                               {{1, uuidA}},
                               {{uuidA, "Built-in", {0, 0, 1512, 982.5}, {0, 32.25, 1512, 950.25}, true}}},
                    ScreenCase{"noScreens", {}, {}, {}}),
    [](const testing::TestParamInfo<ScreenCase>& p) { return std::string(p.param.name); });

TEST(DisplaysFixture, AFailedReadIsNoListAtAll) {
    FakeScreens screens;
    Fixtures::loadScreens(Fixtures::load(QStringLiteral("desktop/two-screens.json")), screens);
    // The screens are loaded at this point, so the missing result can only come from the failure
    // and not from an empty source.
    screens.setFailing(true);
    EXPECT_FALSE(Desktop::displays(screens).has_value());
    screens.setFailing(false);
    screens.clear();
    // No screens is a valid answer: the result holds a value, and that value is an empty list.
    EXPECT_EQ(Desktop::displays(screens), QList<Display>{});
}

TEST(DisplaysFixture, RecordedScreenList) {
    FakeScreens screens;
    Fixtures::loadScreens(Fixtures::load(QStringLiteral("desktop/two-screens.json")), screens);
    const QList<Display> displays = Desktop::displays(screens).value();
    ASSERT_EQ(displays.size(), 2);
    // The display that is not primary comes first, so a caller must look at the flag and not take
    // index 0 for the primary.
    EXPECT_EQ(displays[0].name, QStringLiteral("Studio"));
    EXPECT_EQ(displays[0].frame, (Rect{1440, -180, 1920, 1080}));
    EXPECT_FALSE(displays[0].primary);
    EXPECT_EQ(displays[1].visible, (Rect{0, 25, 1440, 875}));
    EXPECT_TRUE(displays[1].primary);
}

struct SessionCase {
    const char* name;
    // An absent optional means the session gave nothing at all, while a present but invalid
    // QVariant means it gave an unusable value. Both have a row.
    std::optional<QVariant> dictionary;
    bool inactive;
};

void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

class InactiveSessionTest : public testing::TestWithParam<SessionCase> {};

TEST_P(InactiveSessionTest, DecisionTable) {
    FakeSession session(GetParam().dictionary);
    EXPECT_EQ(Desktop::inactiveSession(session), GetParam().inactive);
}

// Fixing the parameter type makes dictionary({}) an empty map, where a bare QVariant built from
// empty braces would be an invalid value and test something else.
QVariant dictionary(QVariantMap map) {
    return QVariant(std::move(map));
}

// The rows pin down an order of decisions. Without a map or hash the session is inactive; then a
// lock flag of true makes it inactive; then a console flag of false does; otherwise it is active.
// Values of another type are ignored, not converted: a console value of 0 is not false, so the
// session stays active, and a lock value of 1 is passed over, so that the console flag of false
// decides that row.
INSTANTIATE_TEST_SUITE_P(
    Session, InactiveSessionTest,
    testing::Values(
        SessionCase{"noDictionary", std::nullopt, true},
        SessionCase{"notADictionary", QVariant(QStringLiteral("locked")), true},
        SessionCase{"invalidValue", QVariant(), true},
        SessionCase{"lockedWinsOverConsole", dictionary({{kScreenIsLockedKey, true}, {kOnConsoleKey, true}}),
                    true},
        SessionCase{"unlockedOffConsole", dictionary({{kScreenIsLockedKey, false}, {kOnConsoleKey, false}}),
                    true},
        SessionCase{"unlockedOnConsole", dictionary({{kScreenIsLockedKey, false}, {kOnConsoleKey, true}}),
                    false},
        SessionCase{"neitherKey", dictionary({{QStringLiteral("other"), true}}), false},
        SessionCase{"empty", dictionary({}), false},
        SessionCase{"consoleNotABool", dictionary({{kOnConsoleKey, QStringLiteral("yes")}}), false},
        SessionCase{"consoleNumberIsNotABool", dictionary({{kOnConsoleKey, 0}}), false},
        SessionCase{"lockedNotABoolDecidesNothing",
                    dictionary({{kScreenIsLockedKey, 1}, {kOnConsoleKey, false}}), true},
        SessionCase{"lockedTextDecidesNothing", dictionary({{kScreenIsLockedKey, QStringLiteral("true")}}),
                    false},
        SessionCase{"hashCountsAsDictionary", QVariant(QVariantHash{{kScreenIsLockedKey, true}}), true}),
    [](const testing::TestParamInfo<SessionCase>& p) { return std::string(p.param.name); });

} // namespace

} // namespace quillamore
