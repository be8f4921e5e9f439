/*
 * Checks the wording of a restore notice and the decisions of its dialog. The first part passes
 * saved and connected displays to RestoreNotice::make and compares the kind of change, the title,
 * the detail and the two display lists. The second part builds notices by hand and gives them to
 * the noticeDialog functions, from row labels and preselected destinations to the button and the
 * final answer. The larger checks are tables: a case struct, an empty fixture, one test body, and
 * a function that turns the case's name into the test's name.
 */
#include "notice/RestoreNotice.h"

#include <gtest/gtest.h>

#include <QMap>

#include <string>
#include <vector>

// The printer of QString stays global, with the type: gtest finds it by argument-dependent lookup.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace quillamore {

// The notice's texts and the dialog's rules, apart from the widgets.

namespace {

// The ids sort in the opposite order to the desk (A is the rightmost display), so id order, stored order
// and desk order can be told apart.
const QString idA = QStringLiteral("A0000000-0000-5000-8000-00000000000A");
// The first letter must differ from id to id, because hardwareNotice and describe shorten an id to
// that letter.
const QString idB = QStringLiteral("B0000000-0000-5000-8000-00000000000B");
const QString idC = QStringLiteral("C0000000-0000-5000-8000-00000000000C");
const QString idD = QStringLiteral("D0000000-0000-5000-8000-00000000000D");
const QString idE = QStringLiteral("E0000000-0000-5000-8000-00000000000E");

// The usable area starts 30 lower and is 30 shorter than the frame: 1440 × 900 at the origin
// leaves 1440 × 870 at y 30. A text that took its size from the wrong rectangle would therefore
// show.
Display display(const QString& id, const QString& name, const Rect& frame, bool primary = false) {
    return Display{id, name, frame, Rect{frame.x, frame.y + 30, frame.width, frame.height - 30}, primary};
}

// Saved desk: B (Dell, primary) on the left, A (LG) on the right.
const Display dell = display(idB, QStringLiteral("Dell"), Rect{0, 0, 1440, 900}, true);
// Objects at namespace scope are initialised in the order they are defined here, so the ids must
// stay above the displays that use them.
const Display lg = display(idA, QStringLiteral("LG"), Rect{1440, 0, 1920, 1080});

// Works on a copy and leaves the usable area as it was, so the result has a new frame beside the
// old usable area. The expected texts do not depend on that.
Display with(Display d, const Rect& frame, bool primary) {
    d.frame = frame;
    d.primary = primary;
    return d;
}

// Brings its own blank line, so it can be added straight after the last size line. The text below
// has none, so the hardware details end in a blank line before it is added.
const QString fitting =
    QStringLiteral("\n\nQuillamore can fit the saved window positions to the current arrangement.");
// Expected only while at least one display is connected; with none, the detail asks for a display
// to be connected instead.
const QString chooseDestination = QStringLiteral(
    "Choose a destination for each saved display. Multiple saved displays can share a destination.");

// One row of the table for RestoreNotice::make: the inputs first, then the expected outcome from
// the change onwards.
struct TextCase {
    const char* name;
    QList<Display> saved; // in stored order
    // Matched with the saved displays by id, not by name. In the twin case the saved C and the
    // connected E are both called Dell, yet one is reported as missing and the other as
    // additional.
    QList<Display> current;
    QMap<QString, QString> userNames; // id → the user's name
    QString layoutName;
    // Goes into the detail exactly as given. One case passes "%1 saved": filling the sentence with
    // one arg call after another would replace that %1 with the next value.
    QString savedSetup;
    QString currentSetup;
    // The value same means that make must return no notice, so title and detail stay empty.
    // Neither the order of the current list nor a different name or usable area counts as a
    // change.
    DisplayConfigurationChange change;
    QString title;
    // Size lines follow stored order but carry desk numbers, so with LG stored first "2 · Studio"
    // comes before "1 · Dell". Sizes are cut to whole points, not rounded: 1439.99 becomes 1439
    // and 800.5 becomes 800. A display that only moved gets no line.
    QString detail;
};

// Makes a failure report the case by name instead of dumping the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

// Has no members; it gives the suite its name and its parameter type.
class NoticeText : public testing::TestWithParam<TextCase> {};

TEST_P(NoticeText, TitleAndDetail) {
    const TextCase& c = GetParam();
    const auto shown = [&](const Display& d) { return c.userNames.value(d.id, d.name); };
    const std::optional<RestoreNotice> notice = RestoreNotice::make(
        Layout{Date{0}, c.saved, {}}, c.layoutName, c.savedSetup, c.currentSetup, c.current, shown);
    // There is no notice to look into here, so the test must end before the lines that dereference
    // it.
    if (c.change == DisplayConfigurationChange::same) {
        EXPECT_FALSE(notice);
        return;
    }
    // Stops the test when the notice is absent, since reading an empty optional below would be
    // undefined.
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->change, c.change);
    EXPECT_EQ(notice->title.toStdString(), c.title.toStdString());
    EXPECT_EQ(notice->detail.toStdString(), c.detail.toStdString());
}

// Missing displays are numbered by the saved desk and additional ones by the current desk. In the
// case with both, the saved desk runs Acer at -1280, Dell at 0, Studio at 1440, which gives "1 ·
// Acer, 3 · Studio". The current desk runs Dell at 0, Projector at 1440, Eizo at 3360, which gives
// "2 · Projector, 3 · Eizo". The same number can therefore stand for different displays in the two
// lists.
INSTANTIATE_TEST_SUITE_P(
    Notice, NoticeText,
    testing::Values(
        TextCase{"sameDisplays",
                 {dell, lg},
                 {lg, dell},
                 {},
                 QStringLiteral("Desk"),
                 {},
                 {},
                 DisplayConfigurationChange::same,
                 {},
                 {}},
        TextCase{"onlyUsableAreaAndNameDiffer",
                 {dell, lg},
                 {Display{idB, QStringLiteral("Other"), dell.frame, dell.frame, true}, lg},
                 {},
                 QStringLiteral("Desk"),
                 {},
                 {},
                 DisplayConfigurationChange::same,
                 {},
                 {}},
        TextCase{"resized",
                 {dell, lg},
                 {with(dell, Rect{0, 0, 1920, 1080}, true), with(lg, Rect{1920, 0, 1920, 1080}, false)},
                 {},
                 QStringLiteral("Desk"),
                 {},
                 {},
                 DisplayConfigurationChange::geometry,
                 QStringLiteral("Adapt \u201CDesk\u201D to your displays?"),
                 QStringLiteral("Display dimensions have changed since this layout was saved.\n"
                                "1 \u00B7 Dell: 1440 \u00D7 900 \u2192 1920 \u00D7 1080") +
                     fitting},
        TextCase{
            "bothResizedInStoredOrderWithWholePoints",
            {lg, dell},
            {with(dell, Rect{0, 0, 1280.9, 800.5}, true), with(lg, Rect{1280.9, 0, 2560, 1439.99}, false)},
            {{idA, QStringLiteral("Studio")}},
            QStringLiteral("Desk"),
            {},
            {},
            DisplayConfigurationChange::geometry,
            QStringLiteral("Adapt \u201CDesk\u201D to your displays?"),
            QStringLiteral("Display dimensions have changed since this layout was saved.\n"
                           "2 \u00B7 Studio: 1920 \u00D7 1080 \u2192 2560 \u00D7 1439\n"
                           "1 \u00B7 Dell: 1440 \u00D7 900 \u2192 1280 \u00D7 800") +
                fitting},
        TextCase{"primaryOnly",
                 {dell, lg},
                 {with(dell, dell.frame, false), with(lg, lg.frame, true)},
                 {},
                 QStringLiteral("Desk"),
                 {},
                 {},
                 DisplayConfigurationChange::geometry,
                 QStringLiteral("Adapt \u201CDesk\u201D to your displays?"),
                 QStringLiteral(
                     "The display arrangement or primary display has changed since this layout was saved.") +
                     fitting},
        TextCase{"movedOnly",
                 {dell, lg},
                 {dell, with(lg, Rect{-1920, 0, 1920, 1080}, false)},
                 {},
                 QStringLiteral("Desk"),
                 {},
                 {},
                 DisplayConfigurationChange::geometry,
                 QStringLiteral("Adapt \u201CDesk\u201D to your displays?"),
                 QStringLiteral(
                     "The display arrangement or primary display has changed since this layout was saved.") +
                     fitting},
        TextCase{"missing",
                 {dell, lg},
                 {dell},
                 {},
                 QStringLiteral("Work"),
                 QStringLiteral("Desk"),
                 QStringLiteral("Dell"),
                 DisplayConfigurationChange::hardware,
                 QStringLiteral("\u201CWork\u201D uses a different display setup"),
                 QStringLiteral("Saved setup: Desk. Current setup: Dell.\n\nMissing: 2 \u00B7 LG\n\n") +
                     chooseDestination},
        TextCase{"aMissingTwinIsToldFromTheOneThatStayed",
                 {dell, display(idC, QStringLiteral("Dell"), Rect{1440, 0, 1440, 900})},
                 {display(idE, QStringLiteral("Dell"), Rect{-1440, 0, 1440, 900}), dell},
                 {},
                 QStringLiteral("Work"),
                 QStringLiteral("Desk"),
                 QStringLiteral("1 \u00B7 Dell, 2 \u00B7 Dell"),
                 DisplayConfigurationChange::hardware,
                 QStringLiteral("\u201CWork\u201D uses a different display setup"),
                 QStringLiteral("Saved setup: Desk. Current setup: 1 \u00B7 Dell, 2 \u00B7 Dell.\n\n"
                                "Missing: 2 \u00B7 Dell\n\nAdditional: 1 \u00B7 Dell\n\n") +
                     chooseDestination},
        TextCase{"additional",
                 {dell},
                 {lg, dell},
                 {},
                 QStringLiteral("Work"),
                 QStringLiteral("Dell"),
                 QStringLiteral("2-display setup"),
                 DisplayConfigurationChange::hardware,
                 QStringLiteral("\u201CWork\u201D uses a different display setup"),
                 QStringLiteral(
                     "Saved setup: Dell. Current setup: 2-display setup.\n\nAdditional: 2 \u00B7 LG\n\n") +
                     chooseDestination},
        TextCase{"missingAndAdditionalInDeskOrderWithUserNames",
                 {lg, display(idD, QStringLiteral("Acer"), Rect{-1280, 0, 1280, 1024}), dell},
                 {display(idE, QStringLiteral("Beamer"), Rect{1440, 0, 1920, 1080}),
                  display(idC, QStringLiteral("Eizo"), Rect{3360, 0, 1920, 1080}), dell},
                 {{idA, QStringLiteral("Studio")}, {idE, QStringLiteral("Projector")}},
                 QStringLiteral("Evening"),
                 QStringLiteral("Office"),
                 QStringLiteral("Dell, Projector, Eizo"),
                 DisplayConfigurationChange::hardware,
                 QStringLiteral("\u201CEvening\u201D uses a different display setup"),
                 QStringLiteral("Saved setup: Office. Current setup: Dell, Projector, Eizo.\n\n"
                                "Missing: 1 \u00B7 Acer, 3 \u00B7 Studio\n\nAdditional: 2 \u00B7 Projector, "
                                "3 \u00B7 Eizo\n\n") +
                     chooseDestination},
        TextCase{
            "noDisplayConnected",
            {dell, lg},
            {},
            {},
            QStringLiteral("Work"),
            QStringLiteral("Desk"),
            QStringLiteral("No displays"),
            DisplayConfigurationChange::hardware,
            QStringLiteral("\u201CWork\u201D uses a different display setup"),
            QStringLiteral(
                "Saved setup: Desk. Current setup: No displays.\n\nMissing: 1 \u00B7 Dell, 2 \u00B7 LG\n\n"
                "Connect a display to restore this layout.")},
        TextCase{
            "labelsVerbatim",
            {dell},
            {lg},
            {{idA, QStringLiteral("<b>\u201CTV\u201D</b>")}},
            QStringLiteral("  a \"name\"\nof two lines & more than sixty characters, kept whole, never cut "),
            QStringLiteral("%1 saved"),
            QStringLiteral("\\n"),
            DisplayConfigurationChange::hardware,
            QStringLiteral("\u201C  a \"name\"\nof two lines & more than sixty characters, kept whole, never "
                           "cut \u201D uses a different display setup"),
            QStringLiteral("Saved setup: %1 saved. Current setup: \\n.\n\nMissing: 1 \u00B7 Dell\n\n"
                           "Additional: 1 \u00B7 <b>\u201CTV\u201D</b>\n\n") +
                chooseDestination}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Notice, CarriesBothDisplayListsInDeskOrderUnderTheirShownNames) {
    const Display acer = display(idD, QStringLiteral("Acer"), Rect{-1280, 0, 1280, 1024});
    const Display eizo = display(idC, QStringLiteral("Eizo"), Rect{1440, 0, 1920, 1080});
    const QMap<QString, QString> userNames{{idA, QStringLiteral("Studio")}, {idC, QStringLiteral("Side")}};
    // Both lists go in out of desk order: the saved one as 1440, 0, -1280 and the connected one as
    // 1440, 0. Both must come back from left to right.
    const auto notice =
        RestoreNotice::make(Layout{Date{0}, {lg, dell, acer}, {}}, QStringLiteral("Work"),
                            QStringLiteral("Office"), QStringLiteral("Dell, Side"), {eizo, dell},
                            [&](const Display& d) { return userNames.value(d.id, d.name); });
    ASSERT_TRUE(notice);
    // Changes the name in a copy and keeps the rest, so the expected lists ask make to replace
    // nothing but the name. Dell has no user name and is expected as it is.
    const auto renamed = [](Display d, const QString& name) {
        d.name = name;
        return d;
    };
    EXPECT_EQ(notice->saved, (QList<Display>{acer, dell, renamed(lg, QStringLiteral("Studio"))}));
    EXPECT_EQ(notice->connected, (QList<Display>{dell, renamed(eizo, QStringLiteral("Side"))}));
}

// --- the dialog's rules

RestoreNotice hardwareNotice(const QStringList& saved, const QStringList& connected) {
    // Filled in directly rather than by make, so a case can pair any saved ids with any connected
    // ids, including none.
    RestoreNotice notice;
    notice.title = QStringLiteral("title");
    notice.detail = QStringLiteral("First paragraph.\n\nSecond paragraph.");
    notice.change = DisplayConfigurationChange::hardware;
    // Each display starts 100 further right, so both lists are in desk order, as in a notice from
    // make.
    double x = 0;
    for (const QString& id : saved) {
        // The same id is called "Saved A" here and "Now A" in the connected list, so a rule that
        // paired displays by name would find no match.
        notice.saved.append(display(id, QStringLiteral("Saved ") + id.left(1), Rect{x, 0, 100, 100}));
        x += 100;
    }
    x = 0;
    for (const QString& id : connected) {
        notice.connected.append(display(id, QStringLiteral("Now ") + id.left(1), Rect{x, 0, 100, 100}));
        x += 100;
    }
    return notice;
}

// Differs from a hardware notice with the same displays only in the change, so these cases show
// what the dialog derives from the change alone.
RestoreNotice geometryNotice() {
    RestoreNotice notice = hardwareNotice({idA, idB}, {idA, idB});
    notice.change = DisplayConfigurationChange::geometry;
    return notice;
}

TEST(NoticeDialog, VisibleHeightGrowsByRowsUpToTheLargest) {
    // Each row adds 54 until the limit of 250: four rows need 216 and still fit, while five would
    // need 270 and are held at 250.
    const std::vector<std::pair<int, int>> cases{{0, 0}, {1, 54}, {3, 162}, {4, 216}, {5, 250}, {12, 250}};
    for (const auto& [rows, height] : cases)
        EXPECT_EQ(noticeDialog::visibleHeight(rows), height) << rows << " rows";
}

TEST(NoticeDialog, RowLabelsAndItemsCountFromOneWithTheShownName) {
    // The name already contains the separator, which must not be taken for the end of the name.
    const Display studio = display(idA, QStringLiteral("Studio \u00B7 left"), Rect{0, 0, 10, 10});
    EXPECT_EQ(noticeDialog::rowLabel(0, studio), QStringLiteral("Saved display 1 \u00B7 Studio \u00B7 left"));
    // The index counts from 0 and the label from 1, so index 11 reads as 12.
    EXPECT_EQ(noticeDialog::rowLabel(11, studio),
              QStringLiteral("Saved display 12 \u00B7 Studio \u00B7 left"));
    EXPECT_EQ(noticeDialog::itemText(0, studio), QStringLiteral("1 \u00B7 Studio \u00B7 left"));
    EXPECT_EQ(noticeDialog::itemText(2, studio), QStringLiteral("3 \u00B7 Studio \u00B7 left"));
}

struct PreselectionCase {
    const char* name;
    QStringList saved;
    QStringList connected;
    // One id for each saved display, in the same order; with nothing connected the list keeps its
    // length and holds empty strings.
    QStringList chosen;
};

void PrintTo(const PreselectionCase& c, std::ostream* out) {
    *out << c.name;
}

class Preselection : public testing::TestWithParam<PreselectionCase> {};

// A saved display that is still connected keeps itself. The others take the spares, which are
// connected displays that were not saved, in connected order. When the spares run out, the first
// connected display is used.
TEST_P(Preselection, SameDisplayThenSparesThenFirst) {
    const PreselectionCase& c = GetParam();
    EXPECT_EQ(noticeDialog::preselection(hardwareNotice(c.saved, c.connected)), c.chosen);
}

// With A, B and D saved and A and C connected, A keeps A, B takes the only spare C, and D falls
// back to A. With B and D saved and E, A and C connected, the rows take E and A, and C stays
// unused.
INSTANTIATE_TEST_SUITE_P(
    NoticeDialog, Preselection,
    testing::Values(PreselectionCase{"spareTakesTheMissingPlace", {idA, idB}, {idA, idC}, {idA, idC}},
                    PreselectionCase{"sparesUsedUp", {idA, idB, idD}, {idA, idC}, {idA, idC, idA}},
                    PreselectionCase{"sparesInConnectedOrder", {idB, idD}, {idE, idA, idC}, {idE, idA}},
                    PreselectionCase{"sameDisplayWinsOverSpares", {idB, idC}, {idD, idC}, {idD, idC}},
                    PreselectionCase{"noneConnected", {idA, idB}, {}, {QString(), QString()}}),
    [](const auto& param) { return std::string(param.param.name); });

struct ButtonCase {
    const char* name;
    RestoreNotice notice;
    // Stands for window access; without it the button is off whatever the change is.
    bool canRestore;
    // The form needs a hardware change and a connected display to choose from. Lack of access does
    // not remove it.
    bool form;
    const char* action;
    bool enabled;
};

void PrintTo(const ButtonCase& c, std::ostream* out) {
    *out << c.name;
}

class NoticeButtons : public testing::TestWithParam<ButtonCase> {};

TEST_P(NoticeButtons, FormActionAndInformativeText) {
    const ButtonCase& c = GetParam();
    EXPECT_EQ(noticeDialog::hasForm(c.notice), c.form);
    EXPECT_EQ(noticeDialog::actionText(c.notice), QString::fromUtf8(c.action));
    // Access alone is not enough: a hardware notice with no connected display keeps the button off
    // even when canRestore is true.
    EXPECT_EQ(noticeDialog::actionEnabled(c.notice, c.canRestore), c.enabled);
    // The hint about access follows the unchanged detail as a paragraph of its own, for either
    // kind of change.
    const QString expected =
        c.canRestore ? c.notice.detail
                     : c.notice.detail +
                           QStringLiteral("\n\nCheck window access in Quillamore settings to move windows.");
    EXPECT_EQ(noticeDialog::informativeText(c.notice, c.canRestore), expected);
}

INSTANTIATE_TEST_SUITE_P(
    NoticeDialog, NoticeButtons,
    testing::Values(
        ButtonCase{"geometry", geometryNotice(), true, false, "Adapt and Restore", true},
        ButtonCase{"geometryWithoutAccess", geometryNotice(), false, false, "Adapt and Restore", false},
        ButtonCase{"hardware", hardwareNotice({idA, idB}, {idA, idC}), true, true, "Restore Anyway", true},
        ButtonCase{"hardwareWithoutAccessKeepsItsForm", hardwareNotice({idA, idB}, {idA, idC}), false, true,
                   "Restore Anyway", false},
        ButtonCase{"hardwareWithNothingConnected", hardwareNotice({idA, idB}, {}), true, false,
                   "Restore Anyway", false}),
    [](const auto& param) { return std::string(param.param.name); });

struct AnswerCase {
    const char* name;
    RestoreNotice notice;
    bool canRestore;
    bool actionChosen;
    // Matched with the saved displays by position: the first item is the destination of the first
    // saved display.
    QList<QVariant> items; // the data of each row's chosen item
    RestoreChoice expected;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class NoticeAnswer : public testing::TestWithParam<AnswerCase> {};

// Turns a choice into short text such as "remap A->A B->C", so a failed comparison shows both
// answers in readable form.
std::string describe(const RestoreChoice& choice) {
    if (std::holds_alternative<RestoreChoice::Cancel>(choice.answer))
        return "cancel";
    if (std::holds_alternative<RestoreChoice::Restore>(choice.answer))
        return "restore";
    QStringList pairs;
    // Throws if the choice holds something else, so a further kind of answer would need its own
    // branch above.
    const QHash<QString, QString>& map = std::get<RestoreChoice::Remap>(choice.answer).assignments;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        pairs.append(it.key().left(1) + QStringLiteral("->") + it.value().left(1));
    // QHash has no fixed order, so without sorting two equal maps could give different texts.
    pairs.sort();
    // An empty map still gives the word "remap", so it is not mistaken for a cancelled dialog.
    return "remap " + pairs.join(QLatin1Char(' ')).toStdString();
}

TEST_P(NoticeAnswer, ReadsTheChosenItemsData) {
    const AnswerCase& c = GetParam();
    // Cancel is expected if the action was not chosen, and also if it was chosen while disabled,
    // even with filled rows. Otherwise a geometry notice gives Restore and a hardware notice gives
    // Remap.
    EXPECT_EQ(describe(noticeDialog::answer(c.notice, c.canRestore, c.actionChosen, c.items)),
              describe(c.expected));
}

RestoreChoice cancel() {
    return RestoreChoice{RestoreChoice::Cancel{}};
}
RestoreChoice remap(QHash<QString, QString> assignments) {
    return RestoreChoice{RestoreChoice::Remap{std::move(assignments)}};
}

// A row without usable data is left out of the map and does not cancel the rest. The number 42 and
// the byte array could both be converted to a QString, yet they must be dropped, so the type of
// the data counts and not whether it converts. With three saved displays and a single item, only A
// gets a destination, and nothing is read past the end of the items.
INSTANTIATE_TEST_SUITE_P(
    NoticeDialog, NoticeAnswer,
    testing::Values(
        AnswerCase{"cancelled", hardwareNotice({idA, idB}, {idA, idC}), true, false, {idA, idC}, cancel()},
        AnswerCase{"actionDisabledWithoutAccess",
                   hardwareNotice({idA, idB}, {idA, idC}),
                   false,
                   true,
                   {idA, idC},
                   cancel()},
        AnswerCase{
            "actionDisabledWithNothingConnected", hardwareNotice({idA, idB}, {}), true, true, {}, cancel()},
        AnswerCase{"adapt", geometryNotice(), true, true, {}, RestoreChoice{RestoreChoice::Restore{}}},
        AnswerCase{"remap",
                   hardwareNotice({idA, idB}, {idA, idC}),
                   true,
                   true,
                   {idA, idC},
                   remap({{idA, idA}, {idB, idC}})},
        AnswerCase{"sharedDestination",
                   hardwareNotice({idA, idB}, {idA, idC}),
                   true,
                   true,
                   {idC, idC},
                   remap({{idA, idC}, {idB, idC}})},
        AnswerCase{"itemWithoutData",
                   hardwareNotice({idA, idB}, {idA, idC}),
                   true,
                   true,
                   {idA, QVariant()},
                   remap({{idA, idA}})},
        AnswerCase{"dataThatIsNoString",
                   hardwareNotice({idA, idB}, {idA, idC}),
                   true,
                   true,
                   {QVariant(42), QVariant(idC.toUtf8())},
                   remap({})},
        AnswerCase{"fewerItemsThanRows",
                   hardwareNotice({idA, idB, idD}, {idA, idC}),
                   true,
                   true,
                   {idC},
                   remap({{idA, idC}})}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace

} // namespace quillamore
