/*
 * Drives the controller's user commands through a test rig and checks what each one leaves behind:
 * the message, the profiles in memory and on disk, and the stored settings. The first part tests
 * the pure name functions, which decide whether two layout names clash and where a long name may
 * be cut. The later tests call commands on a controller taken from the rig, and several compare
 * state before and after to show that a refused command changed nothing. Rig types derived from
 * the common one prepare saved positions or a focused window, so each test starts from a fresh,
 * known state.
 */
#include "ControllerRig.h"

#include "controller/Names.h"

#include <QLocale>

namespace quillamore {

// The user's commands: pinned layouts, names, automatic mode, login item, the focused window, access.

using namespace rig;

namespace {

// 20 × three user-perceived characters, each several code points: a letter with a combining accent,
// a person-with-laptop emoji sequence and a flag.
QString sixtyCharacters() {
    // Each round adds 3 visible characters but 2 + 5 + 4 = 11 UTF-16 units, so the result has 60
    // characters and a QString size of 220. A limit that counted size() or code points would
    // reject this text.
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("e\u0301") +
                QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB") +
                QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    return text;
}

// Every pin gets a fresh id and an empty layout, so within a case the pins differ by id and name
// only.
PinnedLayout pin(const QString& name) {
    return PinnedLayout{QUuid::createUuid(), name, Layout{}};
}

// One row of the name rule table. exceptFirst exempts the first existing pin, as when that pin is
// being renamed, and needs a non-empty existing list because the test takes pins.first(). An error
// of nullopt means the name is accepted.
struct NameCase {
    const char* name;
    QString candidate;
    QStringList existing;
    bool exceptFirst;
    std::optional<QString> error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of a dump of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class LayoutNames : public testing::TestWithParam<NameCase> {};

TEST_P(LayoutNames, Rule) {
    const NameCase& c = GetParam();
    QList<PinnedLayout> pins;
    for (const QString& name : c.existing)
        pins.append(pin(name));
    // With the exemption a pin does not clash with itself: "  WORK " is accepted for the pin that
    // is already called "Work", while without it the same text would be refused.
    const std::optional<QUuid> except = c.exceptFirst ? std::optional<QUuid>(pins.first().id) : std::nullopt;
    // The rule is the same in every locale; a locale's collation would fold more than letter case.
    const QLocale before;
    for (const char* locale : {"C", "en_US", "de_DE", "tr_TR", "ja_JP"}) {
        // One case runs under five locales, so the trace is what tells which of them failed.
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        EXPECT_EQ(names::nameError(c.candidate, pins, except), c.error);
    }
    // The default locale is process-wide and would leak into later tests. The checks above are
    // EXPECTs, which don't return early, so this line is reached even after a failure.
    QLocale::setDefault(before);
}

// These are compared as whole strings, so a change of wording in the name rule has to be made here
// too.
const QString clash = QStringLiteral("This setup already has a layout with that name.");
const QString tooLong = QStringLiteral("Use a name of 60 characters or fewer.");
const QString empty = QStringLiteral("Enter a layout name.");

// Names clash when they differ only in letter case, outer white space or the composed and
// decomposed form of an accent. Accents themselves, full-width forms, superscripts and ligatures
// keep names apart. Upper-casing both sides would be wrong: "ﬁle" would become "FILE" and "lıst"
// would become "LIST". Plain lower-casing letter by letter fails too, since the Greek final sigma
// differs from the ordinary one. Spaces are trimmed before counting, so 60 characters with padding
// pass and 61 do not. Case names become test names and must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Controller, LayoutNames,
    testing::Values(
        NameCase{"fresh", QStringLiteral("Work"), {QStringLiteral("Home")}, false, std::nullopt},
        NameCase{"sameName", QStringLiteral("Work"), {QStringLiteral("Work")}, false, clash},
        NameCase{"caseAndSpaces",
                 QStringLiteral("  work \n"),
                 {QStringLiteral("Home"), QStringLiteral("Work")},
                 false,
                 clash},
        NameCase{
            "ownNameInOtherCase", QStringLiteral("  WORK "), {QStringLiteral("Work")}, true, std::nullopt},
        NameCase{"accentsDiffer", QStringLiteral("Café"), {QStringLiteral("cafe")}, false, std::nullopt},
        NameCase{"accentsDifferUpper", QStringLiteral("CAFE"), {QStringLiteral("Café")}, false, std::nullopt},
        NameCase{"upperClashesLower", QStringLiteral("CAFE"), {QStringLiteral("cafe")}, false, clash},
        NameCase{"accentedCaseClash", QStringLiteral("CAFÉ"), {QStringLiteral("café")}, false, clash},
        NameCase{
            "decomposedAccentClash", QStringLiteral("CAFE\u0301"), {QStringLiteral("café")}, false, clash},
        NameCase{"fullWidthDiffers", QStringLiteral("ａbc"), {QStringLiteral("abc")}, false, std::nullopt},
        NameCase{"fullWidthCaseClash", QStringLiteral("Ａbc"), {QStringLiteral("ａBC")}, false, clash},
        NameCase{"superscriptDiffers", QStringLiteral("x²"), {QStringLiteral("x2")}, false, std::nullopt},
        NameCase{"ligatureDiffers", QStringLiteral("ﬁle"), {QStringLiteral("file")}, false, std::nullopt},
        NameCase{
            "ligatureDiffersUpper", QStringLiteral("FILE"), {QStringLiteral("ﬁle")}, false, std::nullopt},
        NameCase{"dotlessIDiffers", QStringLiteral("lıst"), {QStringLiteral("list")}, false, std::nullopt},
        NameCase{"greekCaseClash", QStringLiteral("ΟΔΟΣ"), {QStringLiteral("οδος")}, false, clash},
        NameCase{"empty", QString(), {}, false, empty},
        NameCase{"blank", QStringLiteral(" \n\t\u2028 "), {QStringLiteral("Work")}, false, empty},
        NameCase{"sixty", sixtyCharacters(), {}, false, std::nullopt},
        NameCase{"sixtyWithSpaces",
                 QStringLiteral("  ") + sixtyCharacters() + QStringLiteral(" \n"),
                 {},
                 false,
                 std::nullopt},
        NameCase{"sixtyOne", sixtyCharacters() + QStringLiteral("x"), {}, false, tooLong},
        NameCase{"sixtyOnePlain", QString(61, QLatin1Char('a')), {}, false, tooLong}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Names, CutNeverSplitsACharacter) {
    const QString sixty = sixtyCharacters();
    EXPECT_EQ(names::characters(sixty), 60);
    // The input has 120 characters. Cutting at 60 UTF-16 units instead would stop in the sixth
    // group of three.
    EXPECT_EQ(names::cut(sixty + sixty, 60), sixty);
    EXPECT_EQ(names::cut(QStringLiteral("e\u0301e\u0301"), 1), QStringLiteral("e\u0301"));
    EXPECT_EQ(names::cut(QStringLiteral("abc"), 60), QStringLiteral("abc"));
    EXPECT_EQ(names::characters(QString()), 0);
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    const QString coder = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB");
    // Flags are pairs of code points with nothing between one flag and the next, so the boundary
    // must be found by pairing them from the start of the run: six code points give three
    // characters.
    EXPECT_EQ(names::characters(flag + flag + flag), 3);
    // The pairing has to start after the emoji sequence; counted from the start of the text it
    // could join halves of two flags.
    EXPECT_EQ(names::characters(coder + flag + flag), 3);
    EXPECT_EQ(names::cut(coder + flag + flag, 2), coder + flag);
}

// The controller is already started when a test body begins. The positions carry the rig's current
// displays and one window on each, so they match the setup that key() names and can be saved as
// they are.
struct PinRig : Rig {
    Controller& controller;
    Layout positions;
    PinRig()
        : controller(started()) {
        positions = Layout{clock.now(),
                           displays(),
                           {savedWindow("editor", "Draft", leftId, Rect{10, 10, 500, 400}),
                            savedWindow("term", "Shell", rightId, Rect{2000, 10, 500, 400})}};
    }
};

TEST(ControllerPins, NewPinCreatesTheSetupsProfile) {
    PinRig r;
    const auto id =
        r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("  Work  "), r.positions);
    ASSERT_TRUE(id);
    EXPECT_EQ(r.controller.message(), QStringLiteral("Saved \u201CWork\u201D."));
    const Profile profile = r.storedProfiles().value(r.key());
    // "Work" names the pin only; the setup itself stays unnamed. The positions become both the
    // profile's own layout and the pin's.
    EXPECT_TRUE(profile.name.isEmpty());
    EXPECT_EQ(profile.layout, r.positions);
    ASSERT_EQ(profile.pins.size(), 1);
    EXPECT_EQ(profile.pins[0].id, *id);
    EXPECT_EQ(profile.pins[0].name, QStringLiteral("Work"));
}

TEST(ControllerPins, RenamingKeepsIdPlaceAndWindows) {
    PinRig r;
    const auto first =
        r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Work"), r.positions);
    const auto second =
        r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Play"), r.positions);
    ASSERT_TRUE(first && second);
    // An existing id with no layout means rename only: the pin keeps its id, its index and its
    // windows, and the same id is returned.
    EXPECT_EQ(r.controller.savePinnedLayout(r.key(), *first, QStringLiteral("  Focus "), std::nullopt),
              first);
    EXPECT_EQ(r.controller.message(), QStringLiteral("Saved \u201CFocus\u201D."));
    const QList<PinnedLayout> pins = r.controller.profiles().value(r.key()).pins;
    ASSERT_EQ(pins.size(), 2);
    EXPECT_EQ(pins[0].id, *first);
    EXPECT_EQ(pins[0].name, QStringLiteral("Focus"));
    EXPECT_EQ(pins[0].layout, r.positions);
    EXPECT_EQ(pins[1].id, *second);

    // its own name in another case is fine; another pin's name is not
    EXPECT_TRUE(r.controller.savePinnedLayout(r.key(), *first, QStringLiteral("FOCUS"), std::nullopt));
    EXPECT_FALSE(r.controller.savePinnedLayout(r.key(), *first, QStringLiteral("play"), std::nullopt));
    EXPECT_EQ(r.controller.message(), clash);
}

TEST(ControllerPins, RefusalsLeaveTheStoreAlone) {
    PinRig r;
    ASSERT_TRUE(r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Work"), r.positions));
    // Taken in memory and as raw file bytes, so even a rewrite that loads back as equal profiles
    // but changes the bytes would show up at the end.
    const Profiles before = r.controller.profiles();
    const QByteArray file = r.fileBytes();

    // One display fewer than the setup the key stands for, so these positions belong to another
    // setup and are refused with a message.
    Layout elsewhere = r.positions;
    elsewhere.displays.removeLast();
    EXPECT_FALSE(r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Other"), elsewhere));
    EXPECT_EQ(r.controller.message(),
              QStringLiteral("No matching window positions are available for this setup."));

    Layout bare = r.positions;
    bare.windows.clear();
    EXPECT_FALSE(r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Other"), bare));

    r.controller.setAutomatic(true); // a known message to see that the silent refusals say nothing
    const QString said = r.controller.message();
    // A new pin needs positions. Here there is neither an id to rename nor a layout to save, so
    // nothing happens and nothing is said. The calls below do the same for ids and setup keys that
    // don't exist.
    EXPECT_FALSE(r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Other"), std::nullopt));
    EXPECT_FALSE(
        r.controller.savePinnedLayout(r.key(), QUuid::createUuid(), QStringLiteral("Other"), std::nullopt));
    EXPECT_FALSE(r.controller.savePinnedLayout(QStringLiteral("no-such-setup"), std::nullopt,
                                               QStringLiteral("X"), std::nullopt));
    r.controller.removePin(QUuid::createUuid(), r.key());
    r.controller.removeWindow(QUuid::createUuid(), r.controller.profiles().value(r.key()).pins[0].id,
                              r.key());
    r.controller.rename(QStringLiteral("no-such-setup"), QStringLiteral("Desk"));
    EXPECT_EQ(r.controller.message(), said);
    EXPECT_EQ(r.controller.profiles(), before);
    EXPECT_EQ(r.fileBytes(), file);
}

TEST(ControllerPins, RemovingWindowsAndPins) {
    PinRig r;
    // Only the editor window is left in this layout, so removing it later empties the pin and
    // shows that an empty pin is kept.
    Layout one = r.positions;
    one.windows.removeLast();
    const auto work = r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Work"), one);
    const auto play =
        r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Play"), r.positions);
    ASSERT_TRUE(work && play);

    r.controller.removeWindow(one.windows[0].id, *work, r.key());
    EXPECT_EQ(r.controller.message(), QStringLiteral("Window removed from \u201CWork\u201D."));
    const QList<PinnedLayout> pins = r.storedProfiles().value(r.key()).pins;
    ASSERT_EQ(pins.size(), 2);
    EXPECT_TRUE(pins[0].layout.windows.isEmpty()); // the pin stays

    r.controller.removePin(*work, r.key());
    EXPECT_EQ(r.controller.message(), QStringLiteral("Layout deleted."));
    ASSERT_EQ(r.controller.profiles().value(r.key()).pins.size(), 1);
    EXPECT_EQ(r.controller.profiles().value(r.key()).pins[0].id, *play);
}

TEST(ControllerPins, FailedWriteShowsOnlyTheStoreError) {
    PinRig r;
    // A plain file takes the place of the store's directory, so the store cannot create its file
    // there. Opening it works only while that directory does not exist yet.
    QFile blocker(QFileInfo(r.storePath).path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Sets a known message. The failed save must leave it in place, report through storeError()
    // instead and keep the unsaved pin out of memory.
    r.controller.setAutomatic(true);
    EXPECT_FALSE(r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Work"), r.positions));
    EXPECT_EQ(r.controller.message(), QStringLiteral("Automatic capture and restore resumed."));
    EXPECT_TRUE(r.controller.storeError());
    EXPECT_TRUE(r.controller.profiles().isEmpty());
}

TEST(ControllerNames, SetupNameIsTrimmedAndCut) {
    PinRig r;
    ASSERT_TRUE(r.controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Work"), r.positions));
    // An overlong setup name is shortened, unlike a layout name, which is refused. Trimming and
    // cutting leave exactly the 60 characters, and the pins survive the rename.
    r.controller.rename(r.key(), QStringLiteral(" ") + sixtyCharacters() + QStringLiteral("tail "));
    EXPECT_EQ(r.controller.profiles().value(r.key()).name, sixtyCharacters());
    EXPECT_EQ(r.controller.profiles().value(r.key()).pins.size(), 1);
}

TEST(ControllerNames, DisplayNames) {
    PinRig r;
    const Display right = r.displays()[1];
    EXPECT_EQ(r.controller.displayName(right), QStringLiteral("Right"));

    r.controller.renameDisplay(rightId,
                               QStringLiteral("  ") + QString(70, QLatin1Char('s')) + QStringLiteral(" "));
    EXPECT_EQ(r.controller.displayName(right), QString(60, QLatin1Char('s')));
    EXPECT_EQ(r.defaults.values().value(QStringLiteral("displayNames")).toMap().value(rightId).toString(),
              QString(60, QLatin1Char('s')));

    r.controller.renameDisplay(rightId, QStringLiteral("Studio"));
    // The value is copied into the new rig before make(), so the controller finds it when it is
    // built.
    Rig fresh; // another run reads them back
    fresh.defaults.setValue(QStringLiteral("displayNames"),
                            r.defaults.values().value(QStringLiteral("displayNames")));
    EXPECT_EQ(fresh.make().displayName(right), QStringLiteral("Studio"));

    // A blank name removes the entry instead of storing an empty one, and the display's own name
    // shows again.
    r.controller.renameDisplay(rightId, QStringLiteral(" \n "));
    EXPECT_EQ(r.controller.displayName(right), QStringLiteral("Right"));
    EXPECT_TRUE(r.defaults.values().value(QStringLiteral("displayNames")).toMap().isEmpty());
}

// --- settings and focus

TEST(ControllerSettings, AutomaticModeStartsClean) {
    Rig r;
    Controller& controller = r.started();
    ASSERT_TRUE(controller.waiting()); // the launch wait
    controller.setAutomatic(false);
    EXPECT_FALSE(controller.waiting());
    EXPECT_EQ(controller.message(), QStringLiteral("Automatic capture and restore paused."));
    EXPECT_EQ(controller.status(), QStringLiteral("Paused"));
    EXPECT_EQ(r.defaults.values().value(QStringLiteral("automatic")), QVariant(false));

    // Pausing twice leaves the same message and state.
    controller.setAutomatic(false);
    EXPECT_EQ(controller.message(), QStringLiteral("Automatic capture and restore paused."));
    controller.setAutomatic(true);
    EXPECT_EQ(controller.message(), QStringLiteral("Automatic capture and restore resumed."));
    EXPECT_FALSE(controller.waiting()); // the old wait does not come back
    EXPECT_EQ(controller.status(), QStringLiteral("Monitoring"));
}

TEST(ControllerSettings, LoginItem) {
    Rig r;
    Controller& controller = r.make();
    controller.setLogin(true);
    EXPECT_EQ(controller.loginStatus(), LoginItem::Status::enabled);
    EXPECT_TRUE(controller.message().isEmpty());

    // After the failure the status still reads enabled, so it reflects the login item and not the
    // value last asked for.
    r.loginItem.failWith(QStringLiteral("The autostart folder is read-only."));
    controller.setLogin(false);
    EXPECT_EQ(controller.message(), QStringLiteral("Login item: The autostart folder is read-only."));
    EXPECT_EQ(controller.loginStatus(), LoginItem::Status::enabled);
}

// Makes one window the focused window of the frontmost application. The controller is left to the
// tests, which can change access before starting it.
struct FocusRig : Rig {
    Element draft;
    FocusRig() {
        draft =
            addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{100, 100, 800, 600});
        accessibility.setFocusedWindow(editorPid, draft);
        workspace.setFrontmost(editorPid);
    }
};

TEST(ControllerSettings, MenuFocusNeedsAccessAndAnActiveSession) {
    FocusRig r;
    r.accessibility.setTrusted(false);
    Controller& controller = r.started();
    controller.captureMenuFocus();
    EXPECT_FALSE(controller.focusedWindow());

    r.accessibility.setTrusted(true);
    // The tick comes before the capture so that the controller can notice the access just granted.
    controller.tick();
    controller.captureMenuFocus();
    ASSERT_TRUE(controller.focusedWindow());
    EXPECT_EQ(controller.focusedWindow()->element, r.draft);

    // Locking drops the window already captured, and the next capture is refused while the session
    // is locked.
    emit r.notifications.screenIsLocked();
    EXPECT_FALSE(controller.focusedWindow());
    controller.captureMenuFocus();
    EXPECT_FALSE(controller.focusedWindow());
}

TEST(ControllerSettings, MovesTheFocusedWindowToANamedDisplay) {
    FocusRig r;
    Controller& controller = r.started();
    controller.renameDisplay(rightId, QStringLiteral("Studio"));
    controller.captureMenuFocus();
    controller.moveFocusedWindow(QStringLiteral("no-such-display"));
    EXPECT_FALSE(controller.acting());

    controller.moveFocusedWindow(rightId);
    EXPECT_TRUE(controller.acting());
    r.settle();
    // The message gives the display's number followed by the name the user chose, not the
    // display's own name.
    EXPECT_EQ(controller.message(), QStringLiteral("Moved editor window to 2 · Studio."));
    EXPECT_GE(r.frameOf(r.draft).x, 1920);
    ASSERT_TRUE(controller.undoLayout());
    // Undo holds the frame from before the move. The extra parentheses keep the macro from
    // splitting the braces at their commas.
    EXPECT_EQ(controller.undoLayout()->windows[0].frame, (Rect{100, 100, 800, 600}));

    // Without a captured window the command has no target, so even a valid display starts no move.
    controller.clearMenuFocus();
    controller.moveFocusedWindow(leftId);
    EXPECT_FALSE(controller.acting());
}

TEST(ControllerSettings, RequestAccessExplainsWhenStillImpossible) {
    Rig r;
    r.accessibility.setTrusted(false);
    Controller& controller = r.make();
    int explanations = 0;
    QObject::connect(&controller, &Controller::accessHelpNeeded, [&] { ++explanations; });
    controller.requestAccess();
    EXPECT_EQ(r.accessibility.trustRequests(), 1);
    EXPECT_EQ(explanations, 1);
    EXPECT_TRUE(r.workspace.openedUrls().isEmpty());

    r.accessibility.setTrusted(true);
    // With access granted the request needs no explanation, so the count stays at one.
    controller.requestAccess();
    EXPECT_EQ(explanations, 1);
}

} // namespace

} // namespace quillamore
