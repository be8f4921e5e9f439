/*
 * Checks the rules that decide what a user may do with saved window layouts and which texts are
 * shown for them. Small builders make displays, windows and profiles, and most tests then walk a
 * table of named cases, handing each row to the function under test and comparing the answer with
 * the row's last fields. Access, session state, locale and time zone are passed in as plain
 * arguments, so a row can set up a situation without a real desktop behind it. The tests share
 * constant displays and their setup key, change none of them, and can run in any order.
 */
#include "settings/LayoutRules.h"

#include "placement/Printers.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace quillamore {

namespace {

using namespace layouts;

// An omitted name falls back to the id, so a test that cares only about geometry can leave it out.
// Both rectangles of the display get the same frame.
Display display(const QString& id, Rect frame, const QString& name = {}) {
    return Display{id, name.isEmpty() ? id : name, frame, frame, false};
}

// Each call draws a fresh id, so two calls with the same arguments do not give the same window. A
// test that expects a window back has to keep the object in a variable and use it on both sides.
// The rectangle is the same for each window, so position cannot tell them apart.
SavedWindow window(const QString& app, const QString& title, const QString& display) {
    return SavedWindow{QUuid::createUuid(), app, {}, title, display, Rect{10, 10, 400, 300}, {}};
}

// The two frames touch: this one covers x from 0 to 1920 and the next one starts at 1920. Tests
// that sort by position rely on this display being the leftmost.
const Display left = display(QStringLiteral("L"), {0, 0, 1920, 1080}, QStringLiteral("Laptop"));
const Display right = display(QStringLiteral("R"), {1920, 0, 2560, 1440}, QStringLiteral("DELL"));
// Must stay below both displays: constants of one source file are initialised from top to bottom,
// and the key is computed from them.
const QString setup = Display::key({left, right});

// A setup of two displays; its automatic layout holds `windows`, and each pin the layout's windows.
Profile profile(const QList<SavedWindow>& windows, const QStringList& pins = {}) {
    // The pin list starts out empty and the date is a fixed value, so results do not depend on
    // when the test runs.
    Profile result{QStringLiteral("Desk"), Layout{Date{725760000.0}, {left, right}, windows}, {}};
    // Pins are appended in the order of the names, so pins[0] belongs to the first name. Each gets
    // its own id and a copy of the automatic layout; changing that layout later leaves the pins as
    // they were.
    for (const QString& name : pins)
        result.pins.append(PinnedLayout{QUuid::createUuid(), name, result.layout});
    return result;
}

QDateTime utcTime(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

// ---- which setup and pin

TEST(LayoutDerived, CapturingNeedsTheShownSetupConnectedAccessAndALiveSession) {
    struct Case {
        const char* name;
        QString setup;
        QList<Display> displays;
        bool trusted, suspended;
        bool connected, canCapture;
    };
    // The first row lists the displays as right, left although the key was built from left, right:
    // the key must not depend on the order in which displays are reported. The rows without access
    // or with the session away stay connected, because only capturing looks at those two flags.
    const Case cases[] = {
        {"connected", setup, {right, left}, true, false, true, true},
        {"another setup", Display::key({left}), {left, right}, true, false, false, false},
        {"no access", setup, {left, right}, false, false, true, false},
        {"session away", setup, {left, right}, true, true, true, false},
        // no displays at all is the key of nothing, which no capture can serve
        {"no displays", QString(), {}, true, false, true, false},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message. The checks are EXPECT rather than ASSERT, so one
        // failing row does not hide the rows after it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isConnected(c.setup, c.displays), c.connected);
        EXPECT_EQ(canCapture(c.setup, c.displays, c.trusted, c.suspended), c.canCapture);
    }
}

TEST(LayoutDerived, TheActivePinIsThePickedOneElseTheFirst) {
    const Profile three =
        profile({}, {QStringLiteral("Work"), QStringLiteral("Talk"), QStringLiteral("Play")});
    struct Case {
        const char* name;
        std::optional<Profile> profile;
        std::optional<QUuid> selected;
        std::optional<QString> active;
    };
    // A picked id counts only while a pin still carries it. The freshly created id in the third
    // row matches none of the three pins, so the answer falls back to the first, "Work", just as
    // when nothing is picked. Without pins there is nothing to fall back to and the result is
    // empty.
    const Case cases[] = {
        {"nothing picked", three, std::nullopt, QStringLiteral("Work")},
        {"picked", three, three.pins[1].id, QStringLiteral("Talk")},
        {"picked pin deleted since", three, QUuid::createUuid(), QStringLiteral("Work")},
        {"no pins", profile({}), std::nullopt, std::nullopt},
        {"no profile", std::nullopt, three.pins[1].id, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PinnedLayout> found = active(c.selected, c.profile);
        // Compared by name, with a missing pin mapped to a missing name, so one check covers both
        // outcomes.
        EXPECT_EQ(found ? std::optional<QString>(found->name) : std::nullopt, c.active);
    }

    Profiles profiles{{setup, three}};
    // The qualifier is needed: a plain profile would find the builder at the top, which takes
    // windows and pin names, instead of the lookup by setup key.
    EXPECT_EQ(layouts::profile(setup, profiles), three);
    EXPECT_EQ(layouts::profile(Display::key({left}), profiles), std::nullopt);
}

// ---- what the manager allows

TEST(LayoutEnableRules, NewLayoutNeedsCurrentWindowsOrASnapshotWithWindows) {
    const Profile withWindows = profile({window(QStringLiteral("a"), QStringLiteral("A"), left.id)});
    struct Case {
        const char* name;
        bool acting, canCapture;
        std::optional<Profile> profile;
        bool enabled;
    };
    // Either source is enough: the first row has only capturing, the second only a snapshot with
    // windows. The last row has both, so the run in progress is the one thing that can make it
    // false.
    const Case cases[] = {
        {"capture possible, no profile", false, true, std::nullopt, true},
        {"snapshot only", false, false, withWindows, true},
        {"snapshot without windows", false, false, profile({}), false},
        {"no profile and no capture", false, false, std::nullopt, false},
        {"a run in progress", true, true, withWindows, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canCreate(c.acting, c.canCapture, c.profile), c.enabled);
    }
}

TEST(LayoutEnableRules, RestoreNeedsWindowsAndForTheConnectedSetupAccess) {
    const PinnedLayout full{QUuid::createUuid(), QStringLiteral("Work"),
                            Layout{{}, {left}, {window(QStringLiteral("a"), {}, left.id)}}};
    const PinnedLayout empty{QUuid::createUuid(), QStringLiteral("Empty"), Layout{{}, {left}, {}}};
    struct Case {
        const char* name;
        PinnedLayout pin;
        bool connected, canCapture, suspended;
        bool enabled;
    };
    // Access matters only when the setup is connected: the second and third rows both lack
    // capturing, yet only the connected one is refused. "session away" repeats "another setup"
    // with the suspended flag set, which shows that this flag blocks a restore by itself. The two
    // rows without windows show that an empty pin is refused either way.
    const Case cases[] = {
        {"connected with access", full, true, true, false, true},
        {"connected without access", full, true, false, false, false},
        // the restore notice lets the user choose destinations first
        {"another setup", full, false, false, false, true},
        {"no windows", empty, true, true, false, false},
        {"no windows, another setup", empty, false, false, false, false},
        {"session away", full, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canRestore(c.pin, c.connected, c.canCapture, c.suspended), c.enabled);
    }
}

// ---- texts

TEST(LayoutTexts, WindowCounts) {
    EXPECT_EQ(windowCount(0), QStringLiteral("0 windows"));
    EXPECT_EQ(windowCount(1), QStringLiteral("1 window"));
    EXPECT_EQ(windowCount(2), QStringLiteral("2 windows"));
    // Eleven ends in the digit 1 but still takes the plural, so the singular has to depend on the
    // whole number and not on its last digit.
    EXPECT_EQ(windowCount(11), QStringLiteral("11 windows"));
}

TEST(LayoutTexts, WindowLabelsNameTheApplicationThenTheTitle) {
    struct Case {
        const char* name;
        QString app, title;
        std::optional<QString> applicationName;
        QString label;
    };
    // The first part is the application name if there is a non-empty one, otherwise the stored
    // application id; an empty name counts the same as none. The separator appears only between
    // two non-empty parts: without a title the label is just "Text Editor", and without an id or
    // name it is just "Shell".
    const Case cases[] = {
        {"installed", QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Notes"),
         QStringLiteral("Text Editor"), QStringLiteral("Text Editor · Notes")},
        {"not installed", QStringLiteral("xterm"), QStringLiteral("Shell"), std::nullopt,
         QStringLiteral("xterm · Shell")},
        {"entry without a name", QStringLiteral("xterm"), QStringLiteral("Shell"), QString(),
         QStringLiteral("xterm · Shell")},
        {"no title", QStringLiteral("org.gnome.TextEditor"), QString(), QStringLiteral("Text Editor"),
         QStringLiteral("Text Editor")},
        {"no title, not installed", QStringLiteral("xterm"), QString(), std::nullopt,
         QStringLiteral("xterm")},
        {"no class at all", QString(), QStringLiteral("Shell"), std::nullopt, QStringLiteral("Shell")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString label = windowLabel(window(c.app, c.title, left.id), c.applicationName);
        EXPECT_EQ(label, c.label);
    }
    // Takes the finished label, not the window, so the text names the window exactly as the label
    // does.
    EXPECT_EQ(removeWindowName(QStringLiteral("xterm · Shell")),
              QStringLiteral("Remove xterm · Shell from layout"));
}

TEST(LayoutTexts, DatesAreAbbreviatedWithTheShortTimeInTheUsersLocaleAndZone) {
    struct Case {
        QLocale locale;
        QString format;
        QString day;
    };
    const Date date = Date::fromDateTime(utcTime(2024, 1, 5, 15, 4));
    // The format and the finished day are checked separately because the locale adds to the
    // result: the German format has no dot after the month, yet the day reads "5. Jan. 2024",
    // since the dot belongs to the abbreviated month name.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("MMM d, yyyy"),
         QStringLiteral("Jan 5, 2024")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("d. MMM yyyy"),
         QStringLiteral("5. Jan. 2024")},
        {QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("yyyy年M月d日"),
         QStringLiteral("2024年1月5日")},
        {QLocale::c(), QStringLiteral("d MMM yyyy"), QStringLiteral("5 Jan 2024")},
    };
    for (const Case& c : cases) {
        // This table has no name field, so the locale's own name marks the row.
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(abbreviatedDateFormat(c.locale), c.format);
        // the short time as the locale's own data writes it: Qt's releases carry different ones ("3:04 PM"
        // with a narrow no-break space, the C locale's with or without seconds)
        const QString time = c.locale.toString(QTime(15, 4), QLocale::ShortFormat);
        EXPECT_EQ(shownDate(date, c.locale, QTimeZone::utc()), c.day + QLatin1Char(' ') + time);
    }
    // shown in the user's time zone, not the file's: past midnight in Tokyo
    const QLocale german(QLocale::German, QLocale::Germany);
    // 15:04 UTC plus Tokyo's nine hours is 00:04 on the next day, so the date has to move from the
    // 5th to the 6th together with the time. Converting the time alone would still show the 5th.
    EXPECT_EQ(shownDate(date, german, QTimeZone(QByteArrayLiteral("Asia/Tokyo"))),
              QStringLiteral("6. Jan. 2024 00:04"));
    EXPECT_EQ(positionsSavedLine(date, german, QTimeZone::utc()),
              QStringLiteral("Positions saved 5. Jan. 2024 15:04"));
}

TEST(LayoutTexts, Confirmations) {
    EXPECT_EQ(deleteLayoutConfirmation(QStringLiteral("Work")),
              (Confirmation{QStringLiteral("Delete \u201CWork\u201D?"),
                            QStringLiteral("This permanently removes the pinned layout from this setup."),
                            QStringLiteral("Delete")}));
    // Layout name and window label are both strings, so swapping them would still compile. The
    // expected text guards the order: the first argument ends up in the quoted question, the
    // second in the sentence about later restores.
    EXPECT_EQ(removeWindowConfirmation(QStringLiteral("Work"), QStringLiteral("xterm · Shell")),
              (Confirmation{QStringLiteral("Remove window from \u201CWork\u201D?"),
                            QStringLiteral("Future restores of this layout will omit xterm · Shell."),
                            QStringLiteral("Remove")}));
}

// ---- the saved-windows list

TEST(LayoutWindowGroups, ByDisplayInDeskOrderEachInStoredOrder) {
    // the right display is stored first; a display without windows and a window of a display the layout
    // does not hold show nothing
    const Display third = display(QStringLiteral("T"), {4480, 0, 1920, 1080});
    // The two windows of the right display are stored with others between them, so the expected
    // mail, shell order shows that grouping keeps the stored order inside a display.
    const SavedWindow mail = window(QStringLiteral("mail"), QStringLiteral("Inbox"), right.id);
    const SavedWindow editor = window(QStringLiteral("editor"), QStringLiteral("Draft"), left.id);
    const SavedWindow shell = window(QStringLiteral("term"), QStringLiteral("Shell"), right.id);
    const SavedWindow stray = window(QStringLiteral("term"), QStringLiteral("Stray"), QStringLiteral("X"));
    // Stored as third, right, left, the exact reverse of their x positions 4480, 1920 and 0. The
    // groups must therefore be sorted by position, and the list cannot simply be walked as stored.
    const Layout layout{{}, {third, right, left}, {mail, editor, stray, shell}};

    EXPECT_EQ(windowGroups(layout),
              (QList<WindowGroup>{WindowGroup{left, {editor}}, WindowGroup{right, {mail, shell}}}));
    // Displays alone give an empty list, not one empty group for each display.
    EXPECT_TRUE(windowGroups(Layout{{}, {left, right}, {}}).isEmpty());
}

// ---- the editor

TEST(LayoutEditorRules, SourcesOfferedAndWhereANewLayoutStarts) {
    // Keeping positions is offered only when editing, since a new layout has none to keep. The
    // order of the list is checked too.
    EXPECT_EQ(sources(true),
              (QList<PositionSource>{PositionSource::keep, PositionSource::live, PositionSource::snapshot}));
    EXPECT_EQ(sources(false), (QList<PositionSource>{PositionSource::live, PositionSource::snapshot}));
    EXPECT_EQ(sourceTitle(PositionSource::keep), QStringLiteral("Keep saved positions"));
    EXPECT_EQ(sourceTitle(PositionSource::live), QStringLiteral("Current windows"));
    EXPECT_EQ(sourceTitle(PositionSource::snapshot), QStringLiteral("Last setup snapshot"));

    // Editing wins whatever the second flag says; a new layout starts with the current windows if
    // they can be captured, otherwise with the snapshot. The function is given no profile, so it
    // can return the snapshot even where sourceAvailable would refuse it.
    EXPECT_EQ(initialSource(true, true), PositionSource::keep);
    EXPECT_EQ(initialSource(true, false), PositionSource::keep);
    EXPECT_EQ(initialSource(false, true), PositionSource::live);
    EXPECT_EQ(initialSource(false, false), PositionSource::snapshot);

    const Profile withWindows = profile({window(QStringLiteral("a"), {}, left.id)});
    struct Case {
        const char* name;
        PositionSource source;
        bool editing, canCapture;
        std::optional<Profile> profile;
        bool available;
    };
    // Each source depends on its own condition: keep on editing, live on capturing, snapshot on a
    // profile with windows. The false rows switch on inputs that belong to other sources, such as
    // capturing for a snapshot without a profile, to show that these do not help.
    const Case cases[] = {
        {"keep when editing", PositionSource::keep, true, false, std::nullopt, true},
        {"keep for a new layout", PositionSource::keep, false, true, withWindows, false},
        {"live, capture possible", PositionSource::live, false, true, std::nullopt, true},
        {"live, setup not connected", PositionSource::live, true, false, withWindows, false},
        {"snapshot with windows", PositionSource::snapshot, false, false, withWindows, true},
        {"snapshot without windows", PositionSource::snapshot, true, true, profile({}), false},
        {"snapshot without profile", PositionSource::snapshot, false, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sourceAvailable(c.source, c.editing, c.canCapture, c.profile), c.available);
    }
}

TEST(LayoutEditorRules, NameErrorsAmongTheOtherPinsAndNoneForAnEmptyField) {
    const Profile desk = profile({}, {QStringLiteral("Work"), QStringLiteral("Talk")});
    struct Case {
        const char* name;
        QString typed;
        std::optional<PinnedLayout> pin;
        // The first is the error that counts for saving, the second the one to display. They
        // differ only for a field with nothing typed in it, where saving is impossible but no
        // message is shown yet.
        std::optional<QString> error, shown;
    };
    const QString clash = QStringLiteral("This setup already has a layout with that name.");
    const QString empty = QStringLiteral("Enter a layout name.");
    // Names are trimmed and compared without regard to letter case, so " work " clashes with
    // "Work". The pin being edited is left out of the comparison: "WORK" is fine for the pin
    // "Work" itself, while "TALK" still clashes with its neighbour. Three spaces trim to nothing
    // but were typed, so their error is shown.
    const Case cases[] = {
        {"empty field", QString(), std::nullopt, empty, std::nullopt},
        {"only spaces", QStringLiteral("   "), std::nullopt, empty, empty},
        {"another pin in another letter case", QStringLiteral(" work "), std::nullopt, clash, clash},
        {"another pin while editing", QStringLiteral("TALK"), desk.pins[0], clash, clash},
        {"its own name in another letter case", QStringLiteral("WORK"), desk.pins[0], std::nullopt,
         std::nullopt},
        {"a new name", QStringLiteral("Play"), std::nullopt, std::nullopt, std::nullopt},
        {"61 characters", QString(61, QLatin1Char('x')), std::nullopt,
         QStringLiteral("Use a name of 60 characters or fewer."),
         QStringLiteral("Use a name of 60 characters or fewer.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameError(c.typed, desk, c.pin), c.error);
        EXPECT_EQ(shownNameError(c.typed, desk, c.pin), c.shown);
    }
    // Without a profile there are no pins to clash with, so a usable name passes.
    EXPECT_EQ(nameError(QStringLiteral("Work"), std::nullopt, std::nullopt), std::nullopt)
        << "no profile yet";
}

TEST(LayoutEditorRules, CanSave) {
    const Profile desk =
        profile({window(QStringLiteral("a"), {}, left.id)}, {QStringLiteral("Work"), QStringLiteral("Talk")});
    // A copy that loses only the windows of its automatic layout. Its pins stay, windows included,
    // so the rows using it fail for the missing snapshot and not for the name.
    Profile emptySnapshot = desk;
    emptySnapshot.layout.windows.clear();
    // Taken from the profile rather than built anew, so it has the id of the pin that the name
    // check must leave out.
    const PinnedLayout work = desk.pins[0];
    using S = PositionSource;
    struct Case {
        const char* name;
        std::optional<PinnedLayout> pin;
        QString typed;
        S source;
        bool acting, canCapture;
        std::optional<Profile> profile;
        bool canSave;
    };
    // Saving needs a valid name, an available source and no run in progress; keeping the positions
    // also needs a changed name. "  Work\n" trims back to "Work" and so changes nothing, while
    // "WORK" differs from the stored name and may be saved, although the clash check ignores
    // letter case. "keep, new name" passes without capturing, because a mere rename reads no
    // windows.
    const Case cases[] = {
        // editing, keeping the positions: only a changed name counts, letter case included
        {"keep, unchanged", work, QStringLiteral("Work"), S::keep, false, true, desk, false},
        {"keep, only surrounding spaces", work, QStringLiteral("  Work\n"), S::keep, false, true, desk,
         false},
        {"keep, only letter case", work, QStringLiteral("WORK"), S::keep, false, true, desk, true},
        {"keep, new name", work, QStringLiteral("Home"), S::keep, false, false, desk, true},
        {"keep, clash", work, QStringLiteral("talk"), S::keep, false, true, desk, false},
        {"keep, empty", work, QString(), S::keep, false, true, desk, false},
        {"keep, acting", work, QStringLiteral("Home"), S::keep, true, true, desk, false},
        {"keep without a pin", std::nullopt, QStringLiteral("Home"), S::keep, false, true, desk, false},
        // editing, taking the current windows: the name may stay
        {"edit live, unchanged name", work, QStringLiteral("Work"), S::live, false, true, desk, true},
        {"edit live, not connected", work, QStringLiteral("Work"), S::live, false, false, desk, false},
        {"edit live, acting", work, QStringLiteral("Work"), S::live, true, true, desk, false},
        {"edit snapshot", work, QStringLiteral("Work"), S::snapshot, false, false, desk, true},
        {"edit snapshot, no windows", work, QStringLiteral("Work"), S::snapshot, false, true, emptySnapshot,
         false},
        // a new layout
        {"new live", std::nullopt, QStringLiteral("Home"), S::live, false, true, desk, true},
        {"new live, no profile yet", std::nullopt, QStringLiteral("Home"), S::live, false, true, std::nullopt,
         true},
        {"new live, not connected", std::nullopt, QStringLiteral("Home"), S::live, false, false, desk, false},
        {"new live, empty", std::nullopt, QString(), S::live, false, true, desk, false},
        {"new live, clash", std::nullopt, QStringLiteral("WORK"), S::live, false, true, desk, false},
        {"new live, acting", std::nullopt, QStringLiteral("Home"), S::live, true, true, desk, false},
        {"new snapshot", std::nullopt, QStringLiteral("Home"), S::snapshot, false, false, desk, true},
        {"new snapshot, no windows", std::nullopt, QStringLiteral("Home"), S::snapshot, false, true,
         emptySnapshot, false},
        {"new snapshot, no profile", std::nullopt, QStringLiteral("Home"), S::snapshot, false, true,
         std::nullopt, false},
        {"new snapshot, clash", std::nullopt, QStringLiteral(" talk"), S::snapshot, false, false, desk,
         false},
        {"new snapshot, acting", std::nullopt, QStringLiteral("Home"), S::snapshot, true, false, desk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is filled by position, and acting and canCapture are neighbouring flags. A
        // change to the order of the fields has to be repeated here, as swapped flags would still
        // compile.
        EXPECT_EQ(canSave(EditorState{c.pin, c.typed, c.source, c.acting, c.canCapture, c.profile}),
                  c.canSave);
    }
}

TEST(LayoutEditorRules, ExplanationAndFeedback) {
    const QLocale german(QLocale::German, QLocale::Germany);
    Profile desk = profile({window(QStringLiteral("a"), {}, left.id)});
    // Replaces the builder's fixed date, so that the expected sentence can spell out the day and
    // time.
    desk.layout.date = Date::fromDateTime(utcTime(2024, 3, 5, 14, 3));
    using S = PositionSource;
    struct Case {
        const char* name;
        S source;
        bool editing;
        std::optional<Profile> profile;
        std::optional<QString> explanation;
    };
    // The snapshot sentence carries the date in the given locale and zone and is the same for new
    // and edited layouts. The live sentence warns of replaced positions, so it appears only when
    // editing; a new layout has nothing to replace.
    const Case cases[] = {
        {"snapshot", S::snapshot, false, desk, QStringLiteral("Use the positions saved 5. März 2024 14:03.")},
        {"snapshot while editing", S::snapshot, true, desk,
         QStringLiteral("Use the positions saved 5. März 2024 14:03.")},
        {"snapshot without profile", S::snapshot, false, std::nullopt, std::nullopt},
        {"live while editing", S::live, true, desk,
         QStringLiteral("The current arrangement will replace this layout\u2019s saved positions.")},
        {"live, new layout", S::live, false, desk, std::nullopt},
        {"keep", S::keep, true, desk, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(explanation(c.source, c.editing, c.profile, german, QTimeZone::utc()), c.explanation);
    }

    const QString failure = QStringLiteral("Could not save this setup. Disk full");
    // The first flag says whether a save was tried; until then even an existing failure stays
    // hidden. After that the failure takes precedence over the success message, and an empty
    // message gives no feedback instead of a blank line.
    EXPECT_EQ(feedback(false, failure, QStringLiteral("Saved.")), std::nullopt)
        << "not before a save was tried";
    EXPECT_EQ(feedback(true, failure, QStringLiteral("Saved.")), failure);
    EXPECT_EQ(feedback(true, std::nullopt, QStringLiteral("Saved.")), QStringLiteral("Saved."));
    EXPECT_EQ(feedback(true, std::nullopt, QString()), std::nullopt);

    // The flag means editing here as well: false gives the texts for a new layout, true those for
    // an existing one.
    EXPECT_EQ(editorTitle(false), QStringLiteral("New layout"));
    EXPECT_EQ(editorTitle(true), QStringLiteral("Edit layout"));
    EXPECT_EQ(submitTitle(false), QStringLiteral("Create"));
    EXPECT_EQ(submitTitle(true), QStringLiteral("Save changes"));
}

} // namespace

} // namespace quillamore
