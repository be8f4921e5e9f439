/*
 * Checks the numbered cards that name the connected displays: where they sit, what they say, how
 * long they stay, how they act as windows and how they are painted. The placement, timing and
 * window tests hand show() a list of displays and the user's names, then compare cards() with the
 * expected result. Some also count the cards among the application's top-level widgets, so one
 * that has dropped out of the object's own list but is still on screen is noticed too. The removal
 * is tested by handing the timer its event instead of waiting three seconds.
 */
#include "cards/DisplayIdentifiers.h"

#include "kit/Colors.h"
#include "support/WidgetsEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>

#include <memory>

namespace quillamore {
namespace {

// The ids sort A, B, C, but the names only describe the usual places. One placement case gives
// leftId to the rightmost display on purpose, so numbering by id instead of by position would come
// out reversed there.
const QString leftId = QStringLiteral("A0000000-0000-5000-8000-00000000000A");
const QString middleId = QStringLiteral("B0000000-0000-5000-8000-00000000000B");
const QString rightId = QStringLiteral("C0000000-0000-5000-8000-00000000000C");

// The primary flag defaults to false, so a list in which no display passes true has no primary at
// all; the origin tests rely on that.
Display display(const QString& id, const QString& name, Rect frame, Rect visible, bool primary = false) {
    return Display{id, name, frame, visible, primary};
}

// The identification cards that are on screen now, whoever made them.
QList<IdentifierCard*> visibleCards() {
    QList<IdentifierCard*> found;
    // Searches the whole application instead of asking DisplayIdentifiers. A card that is hidden
    // but not yet deleted is passed over, so the count holds whether old cards are destroyed at
    // once or later.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* card = qobject_cast<IdentifierCard*>(widget); card && card->isVisible())
            found.append(card);
    return found;
}

// What the timer does when its time is up, without waiting for it.
void fire(QTimer* timer) {
    // An ASSERT in a helper leaves only the helper. The calling test goes on, and its checks for
    // vanished cards then fail as well.
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    QTimerEvent due(timer->timerId());
    // sendEvent delivers before it returns, so the caller can check the result on the next line.
    // QTimer reacts only to an event that carries its own timer id, which is why the id is read
    // from the running timer.
    QCoreApplication::sendEvent(timer, &due);
}

// ---- where the cards go and what they say

struct ExpectedCard {
    int number;
    QString name;
    QRect frame; // in root pixels; the primary is at the root's origin in these cases
};

// The names map goes from display id to the name the user chose. A display without an entry keeps
// the name it reports itself.
struct CardsCase {
    const char* name;
    QList<Display> displays;
    QMap<QString, QString> names;
    QList<ExpectedCard> cards; // in desk order
};

// GoogleTest finds this overload through the type's namespace and prints the case by its name in
// failure messages instead of dumping its bytes.
void PrintTo(const CardsCase& c, std::ostream* out) {
    *out << c.name;
}

class Cards : public testing::TestWithParam<CardsCase> {};

TEST_P(Cards, OnePerDisplayCentredInItsVisibleAreaNumberedInDeskOrder) {
    const CardsCase& c = GetParam();
    DisplayIdentifiers identifiers;
    identifiers.show(c.displays, c.names);

    const QList<IdentifierCard*> cards = identifiers.cards();
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(cards.size(), c.cards.size());
    // This count spans the application, so a card still visible from an earlier case fails here
    // even when the object's own list is right.
    EXPECT_EQ(visibleCards().size(), c.cards.size());
    for (qsizetype i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        const IdentifierCard* card = cards.at(i);
        EXPECT_EQ(card->number(), c.cards.at(i).number);
        EXPECT_EQ(card->name(), c.cards.at(i).name);
        EXPECT_EQ(card->geometry(), c.cards.at(i).frame);
        EXPECT_TRUE(card->isVisible());
    }
}

const Rect laptop{0, 0, 1440, 900};
// The panel takes 30 pixels from the bottom. The centre therefore moves up by 15: a card 166 high
// starts at (870 - 166) / 2 = 352 instead of (900 - 166) / 2 = 367.
const Rect laptopLessPanel{0, 0, 1440, 870};

// Cards are 260 by 166 and centred in the visible area, not the frame. For a 1920 by 1080 display
// at x 1440 that gives 1440 + (1920 - 260) / 2 = 2270 and (1080 - 166) / 2 = 457. With the panel
// on the left, x is 48 + (1392 - 260) / 2 = 614. Halves go up to the next pixel: (1281 - 260) / 2
// = 510.5 becomes 511, and 928 + (997 - 166) / 2 = 1343.5 becomes 1344. A name stored for a
// display that is not in the list adds no card.
INSTANTIATE_TEST_SUITE_P(
    DisplayIdentifiers, Cards,
    testing::Values(
        CardsCase{"oneDisplayLessItsPanel",
                  {display(leftId, QStringLiteral("eDP-1"), laptop, laptopLessPanel, true)},
                  {},
                  {{1, QStringLiteral("eDP-1"), QRect(590, 352, 260, 166)}}},
        // ids in the opposite order of the places, and the list in neither
        CardsCase{"threeSideBySideWhateverTheirIdsAndOrder",
                  {display(leftId, QStringLiteral("Right"), {3360, 0, 1920, 1080}, {3360, 0, 1920, 1080}),
                   display(rightId, QStringLiteral("Left"), laptop, laptop, true),
                   display(middleId, QStringLiteral("Middle"), {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080})},
                  {},
                  {{1, QStringLiteral("Left"), QRect(590, 367, 260, 166)},
                   {2, QStringLiteral("Middle"), QRect(2270, 457, 260, 166)},
                   {3, QStringLiteral("Right"), QRect(4190, 457, 260, 166)}}},
        CardsCase{
            "theUsersNameWhereThereIsOne",
            {display(leftId, QStringLiteral("eDP-1"), laptop, laptop, true),
             display(middleId, QStringLiteral("DELL U2720Q"), {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080})},
            {{middleId, QStringLiteral("Desk")}, {rightId, QStringLiteral("Not connected")}},
            {{1, QStringLiteral("eDP-1"), QRect(590, 367, 260, 166)},
             {2, QStringLiteral("Desk"), QRect(2270, 457, 260, 166)}}},
        // a panel on the left and one along the top of a display below the primary; odd sizes land on
        // whole pixels
        CardsCase{"visibleAreasOffTheFramesEdges",
                  {display(leftId, QStringLiteral("Top"), laptop, {48, 0, 1392, 900}, true),
                   display(middleId, QStringLiteral("Below"), {0, 900, 1281, 1025}, {0, 928, 1281, 997})},
                  {},
                  {{1, QStringLiteral("Top"), QRect(614, 367, 260, 166)},
                   {2, QStringLiteral("Below"), QRect(511, 1344, 260, 166)}}},
        CardsCase{"noDisplays", {}, {}, {}}),
    [](const testing::TestParamInfo<CardsCase>& tested) { return std::string(tested.param.name); });

TEST(CardNames, WrapToTwoLinesAtMost) {
    struct Case {
        const char* name;
        QString text;
        int lines;
        // True when the text did not fit and the last line must end in an ellipsis.
        bool cut;
    };
    const QList<Case> cases = {
        {"short", QStringLiteral("eDP-1"), 1, false},
        {"two words too wide for one line", QStringLiteral("Conference room projector (north wall)"), 2,
         false},
        {"far too long",
         QStringLiteral("The big monitor on the left of the desk next to the window by the door"), 2, true},
        {"one unbroken word", QString(80, QLatin1Char('W')), 2, true},
        {"blank", QStringLiteral("   "), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IdentifierCard card(1, c.text);
        const QStringList lines = card.nameLines();
        // The exact count is fatal because the checks below read the last line. Blank text gives
        // no lines, while a single word that is too wide is broken inside the word and still stops
        // at two.
        ASSERT_EQ(lines.size(), c.lines) << lines.join(QLatin1Char('|')).toStdString();
        for (const QString& line : lines)
            EXPECT_FALSE(line.isEmpty());
        // The emptiness test comes first because last() must not be called on an empty list, which
        // is what the blank name yields.
        EXPECT_EQ(!lines.isEmpty() && lines.last().endsWith(QChar(0x2026)), c.cut)
            << lines.join(QLatin1Char('|')).toStdString();
        // A cut line has no space before its ellipsis: chopped(1) drops the ellipsis and back()
        // looks at the character before it. An uncut name must lose nothing, so its lines joined
        // by single spaces equal the text with its whitespace simplified.
        if (c.cut)
            EXPECT_FALSE(lines.last().chopped(1).back().isSpace()) << lines.last().toStdString();
        else
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text.simplified());
    }
}

// ---- where the primary display starts in root coordinates

TEST(PrimaryOrigin, LaysTheDisplaysOntoTheScreens) {
    const Display primary =
        display(leftId, QStringLiteral("P"), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true);
    const Display leftOfIt =
        display(middleId, QStringLiteral("L"), {-1440, 180, 1440, 900}, {-1440, 180, 1440, 900});
    const Display sameSize =
        display(rightId, QStringLiteral("S"), {1920, 0, 1920, 1080}, {1920, 0, 1920, 1080});
    // Lies at no screen's corner in the cases below, so a returned (7, 7) can only be the fallback
    // and not a lucky match.
    const QPoint fallback(7, 7);
    struct Case {
        const char* name;
        QList<Display> displays;
        QList<QRect> screens; // the first as Qt's primary
        QPoint origin;
    };
    // The origin is the offset that carries display coordinates onto the screens. With a display
    // on the left, the primary matches the screen at (1440, 0), and the other one lands at -1440 +
    // 1440 = 0, 180, where the second screen is. In the case where Qt's primary differs, offset
    // 1920 would put the second display at 3840, where there is no screen, so offset 0 wins. Qt's
    // primary only breaks a tie.
    const QList<Case> cases = {
        {"primary at the root's origin",
         {primary, sameSize},
         {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
         {0, 0}},
        {"a display left of the primary pushes it right",
         {primary, leftOfIt},
         {{1440, 0, 1920, 1080}, {0, 180, 1440, 900}},
         {1440, 0}},
        // two screens the primary's size: only one offset lays both displays down
        {"Qt's primary is not ours",
         {primary, sameSize},
         {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}},
         {0, 0}},
        {"equally good: Qt's primary", {primary}, {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {1920, 0}},
        {"no screen the primary's size", {primary}, {{0, 0, 1440, 900}}, fallback},
        {"no primary", {sameSize}, {{1920, 0, 1920, 1080}}, fallback},
        {"no screens", {primary}, {}, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayIdentifiers::primaryOrigin(c.displays, c.screens, fallback), c.origin);
    }
}

// ---- how long they stay

class Timing : public testing::Test {
protected:
    const QList<Display> two{
        display(leftId, QStringLiteral("Left"), laptop, laptopLessPanel, true),
        display(middleId, QStringLiteral("Right"), {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080})};
    // GoogleTest builds a new fixture for each test, so every test starts with an object that has
    // shown nothing.
    DisplayIdentifiers identifiers;
};

TEST_F(Timing, CardsGoWhenTheirThreeSecondsAreUp) {
    identifiers.show(two, {});
    QTimer* timer = identifiers.dismissal();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 3000);
    ASSERT_EQ(visibleCards().size(), 2);

    fire(timer);

    EXPECT_TRUE(visibleCards().isEmpty());
    EXPECT_TRUE(identifiers.cards().isEmpty());
    // A null dismissal() is how the object reports that no removal is pending.
    EXPECT_EQ(identifiers.dismissal(), nullptr);
}

TEST_F(Timing, ShowingAgainRestartsTheThreeSecondsWithFreshCards) {
    identifiers.show(two, {});
    // Weak pointers let the test accept either way of retiring the first timer and cards: deleted,
    // which makes the pointer null, or merely stopped and hidden.
    const QPointer<QTimer> first = identifiers.dismissal();
    const QList<QPointer<IdentifierCard>> earlier{identifiers.cards().at(0), identifiers.cards().at(1)};

    identifiers.show(two, {{middleId, QStringLiteral("Desk")}});

    ASSERT_EQ(visibleCards().size(), 2);
    for (const QPointer<IdentifierCard>& card : earlier) {
        // one read of the weak pointer: a second could be null for all the optimiser knows
        const IdentifierCard* left = card.data();
        EXPECT_TRUE(!left || !left->isVisible());
    }
    EXPECT_EQ(identifiers.cards().at(1)->name(), QStringLiteral("Desk"));
    // the first show's removal no longer runs; the second one's full three seconds do
    EXPECT_TRUE(first.isNull() || !first->isActive());
    QTimer* second = identifiers.dismissal();
    ASSERT_NE(second, nullptr);
    // If the first timer was deleted, its weak pointer reads null and differs from the live second
    // one, even if the new timer reuses the old address.
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(second->interval(), 3000);

    // fewer displays the second time: only theirs
    identifiers.show({two.front()}, {});
    // Counted over the application, so both cards of the previous show must be gone as well, not
    // only missing from the object's list.
    EXPECT_EQ(visibleCards().size(), 1);

    fire(identifiers.dismissal());
    EXPECT_TRUE(visibleCards().isEmpty());
}

TEST_F(Timing, DismissRemovesEveryCardAtOnce) {
    identifiers.dismiss(); // nothing shown: nothing happens
    identifiers.show(two, {});
    const QPointer<QTimer> timer = identifiers.dismissal();

    identifiers.dismiss();

    EXPECT_TRUE(visibleCards().isEmpty());
    EXPECT_TRUE(identifiers.cards().isEmpty());
    EXPECT_TRUE(timer.isNull() || !timer->isActive());
    EXPECT_EQ(identifiers.dismissal(), nullptr);
}

TEST_F(Timing, NoDisplaysNoTimer) {
    identifiers.show({}, {});
    EXPECT_EQ(identifiers.dismissal(), nullptr);
}

// ---- how they behave as windows

TEST(CardWindows, NeverTakeTheFocusOrAClickAndStayAboveEverything) {
    DisplayIdentifiers identifiers;
    identifiers.show({display(leftId, QStringLiteral("Left"), laptop, laptop, true)}, {});
    ASSERT_EQ(identifiers.cards().size(), 1);
    IdentifierCard* card = identifiers.cards().front();
    const Qt::WindowFlags flags = card->windowFlags();
    // the window manager leaves it alone: on every workspace, in no taskbar, where it is put
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(card->testAttribute(Qt::WA_ShowWithoutActivating));
    // Lets pending window events be handled first. Checked any earlier, the card could seem
    // inactive only because its activation had not been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->isActiveWindow());
    EXPECT_NE(QGuiApplication::focusWindow(), card->windowHandle());
    // its shape is the rounded card: the corners are not part of the window
    EXPECT_FALSE(card->mask().contains(QPoint(0, 0)));
    // In a card 260 wide and 166 high, (259, 165) is the last pixel, the corner opposite (0, 0).
    // The middle of the top edge, (130, 0), must still belong to the window, so only the corners
    // are cut away.
    EXPECT_FALSE(card->mask().contains(QPoint(259, 165)));
    EXPECT_TRUE(card->mask().contains(QPoint(130, 83)));
    EXPECT_TRUE(card->mask().contains(QPoint(130, 0)));
}

// ---- how they look

TEST(CardLook, FollowsTheDesktopsPalette) {
    // The palette is application-wide and is put back at the end. The loop uses only EXPECT
    // checks, since an ASSERT would return early and leave later tests with a changed palette.
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    struct Case {
        const char* name;
        QPalette palette;
        bool darkCard;
    };
    for (const Case& c : {Case{"dark", dark, true}, Case{"light", light, false}}) {
        SCOPED_TRACE(c.name);
        // Set before the card is made, so the card is both built and painted under this palette.
        QApplication::setPalette(c.palette);
        IdentifierCard card(2, QStringLiteral("Desk"));
        const QImage picture = card.grab().toImage();
        // the card's face, away from the text and the border
        const double face = picture.pixelColor(30, 150).lightnessF();
        // The dark window colour has a lightness of about 0.18 and the light one about 0.94, so
        // 0.5 separates them with plenty of room.
        EXPECT_EQ(face < 0.5, c.darkCard) << face;
        // the number stands out from the face
        double strongest = 0;
        // Scans the middle of the card, x 100 to 159, for the pixel that differs most from the
        // face. The strongest one counts, because face pixels and soft glyph edges would drag down
        // an average. The text and window colours differ by roughly 0.73 in the dark palette and
        // 0.81 in the light one.
        for (int y = 20; y < 100; ++y)
            for (int x = 100; x < 160; ++x)
                strongest = std::max(strongest, std::abs(picture.pixelColor(x, y).lightnessF() - face));
        EXPECT_GT(strongest, 0.5);
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace quillamore

// Found by argument-dependent lookup, so it stays global with the type.
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}
