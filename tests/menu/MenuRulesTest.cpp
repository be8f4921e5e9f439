/*
 * Pins down the menu's decisions as plain functions over values: what may be done, which windows
 * and apps are listed, and which texts, numbers and heights are shown. No widget or controller
 * takes part; a test builds displays, windows and a profile with the helpers below, calls a rule
 * and compares the result. Rules that turn on several inputs run through a table whose row name
 * goes into SCOPED_TRACE, so a failure tells the row. The tests share just the constant displays
 * left and right and can run in any order.
 */
#include "menu/MenuRules.h"

#include "placement/Printers.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace quillamore {

namespace menu {
// Found by argument-dependent lookup, so it lives with the type.
void PrintTo(const SavedApp& app, std::ostream* out);
void PrintTo(const SavedApp& app, std::ostream* out) {
    *out << app.name.toStdString() << " (" << app.id.toStdString() << ')';
}
} // namespace menu

namespace {

using namespace menu;

// One rectangle fills both rectangle members, so a test with these displays cannot tell the two
// apart. Without a name the id stands in for it.
Display display(const QString& id, Rect frame, const QString& name = {}) {
    return Display{id, name.isEmpty() ? id : name, frame, frame, false};
}

// Each call makes a new id, so two windows with the same arguments still differ. Keep the returned
// value when a later check has to find that window again.
SavedWindow window(const QString& app, const QString& display, Rect frame = {10, 10, 400, 300}) {
    return SavedWindow{QUuid::createUuid(), app, {}, app, display, frame, {}};
}

const Display left = display(QStringLiteral("L"), {0, 0, 1920, 1080}, QStringLiteral("Laptop"));
const Display right = display(QStringLiteral("R"), {1920, 0, 2560, 1440}, QStringLiteral("DELL"));

// The layout is built first because each pin gets a copy of it, windows included. A test that
// wants a pin without windows has to clear that copy afterwards.
Profile profile(const QList<SavedWindow>& windows, const QStringList& pins = {}) {
    Profile result{QStringLiteral("Desk"), Layout{Date{725760000.0}, {left, right}, windows}, {}};
    for (const QString& name : pins)
        result.pins.append(PinnedLayout{QUuid::createUuid(), name, result.layout});
    return result;
}

// ---- what may be done

TEST(MenuEnableRules, PlacingNeedsAccessALiveSessionNoRunAndAFocusedWindow) {
    struct Case {
        const char* name;
        bool trusted, suspended, acting, focused;
        bool canPlace, canAct;
    };
    // Each row after the first changes one input of it, so a failing row names the condition that
    // was misread. Missing access or focus stops placing but leaves canAct true.
    const Case cases[] = {
        {"all set", true, false, false, true, true, true},
        {"no access", false, false, false, true, false, true},
        {"session away", true, true, false, true, false, false},
        {"a run in progress", true, false, true, true, false, false},
        {"nothing focused", true, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canPlace(c.trusted, c.suspended, c.acting, c.focused), c.canPlace);
        // canAct takes acting before suspended, canPlace the other way round. Both are bool, so
        // the compiler does not notice a swap.
        EXPECT_EQ(canAct(c.acting, c.suspended), c.canAct);
    }
}

TEST(MenuEnableRules, RestoringOneAppNeedsSavedWindows) {
    EXPECT_FALSE(canRestoreApps(std::nullopt));
    EXPECT_FALSE(canRestoreApps(profile({})));
    EXPECT_TRUE(canRestoreApps(profile({window(QStringLiteral("a"), left.id)})));
}

// ---- the map's windows

TEST(MenuProjection, WindowsOfDisconnectedDisplaysAreLeftOut) {
    const SavedWindow onLeft = window(QStringLiteral("editor"), left.id, {100, 100, 800, 600});
    const SavedWindow onRight = window(QStringLiteral("mail"), right.id, {2000, 100, 800, 600});
    const Profile current = profile({onLeft, onRight});

    EXPECT_TRUE(projectedWindows(std::nullopt, {left, right}).isEmpty());
    EXPECT_EQ(projectedWindows(current, {left, right}), (QList<SavedWindow>{onLeft, onRight}));
    const QList<SavedWindow> leftOnly = projectedWindows(current, {left});
    ASSERT_EQ(leftOnly.size(), 1);
    EXPECT_EQ(leftOnly.first().id, onLeft.id);
}

// ---- "Restore one app"

TEST(MenuSavedApps, OneEntryPerAppSortedAsFileNames) {
    const QHash<QString, QString> installed = {
        {QStringLiteral("org.example.ten"), QStringLiteral("app10")},
        {QStringLiteral("org.example.two"), QStringLiteral("App2")},
        {QStringLiteral("org.example.one"), QStringLiteral("app1")},
        {QStringLiteral("org.example.apple"), QStringLiteral("apple")},
        {QStringLiteral("org.example.blank"), QString()},
    };
    const AppNameRule names = [&](const QString& id) -> std::optional<QString> {
        // value() gives an empty string for a missing key, which would make an unknown app look
        // like one whose entry has a blank name. The check keeps the two cases apart, though both
        // end up listed by id.
        if (!installed.contains(id))
            return std::nullopt;
        return installed.value(id);
    };
    const Profile current = profile({
        window(QStringLiteral("org.example.ten"), left.id),
        window(QStringLiteral("org.example.two"), left.id),
        window(QStringLiteral("Zed"), right.id), // not installed: listed by its class
        window(QStringLiteral("org.example.ten"), right.id),
        window(QStringLiteral("org.example.apple"), right.id),
        window(QStringLiteral("org.example.one"), right.id),
        window(QStringLiteral("org.example.blank"), right.id), // an entry without a name
    });
    // Seven windows give six entries, as org.example.ten has a window on each display. Digits
    // compare as numbers and case is ignored: app1, App2, app10, with apple after them because a
    // digit sorts before a letter. The nameless app sorts under its id, between apple and Zed.
    const QList<SavedApp> expected = {
        {QStringLiteral("org.example.one"), QStringLiteral("app1")},
        {QStringLiteral("org.example.two"), QStringLiteral("App2")},
        {QStringLiteral("org.example.ten"), QStringLiteral("app10")},
        {QStringLiteral("org.example.apple"), QStringLiteral("apple")},
        {QStringLiteral("org.example.blank"), QStringLiteral("org.example.blank")},
        {QStringLiteral("Zed"), QStringLiteral("Zed")},
    };
    // also where the locale is plain C, as on a machine without one set
    for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"}) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(savedApps(current, names, QLocale(QLatin1String(locale))), expected);
    }
    EXPECT_TRUE(savedApps(std::nullopt, names).isEmpty());
    // without a way to name them, every app goes by its class
    EXPECT_EQ(savedApps(profile({window(QStringLiteral("b"), left.id), window(QStringLiteral("A"), left.id)}),
                        nullptr),
              (QList<SavedApp>{{QStringLiteral("A"), QStringLiteral("A")},
                               {QStringLiteral("b"), QStringLiteral("b")}}));
}

// ---- naming a new pinned layout

TEST(MenuPinNaming, ErrorsOfTheDraftAndWhenTheyShow) {
    const QString empty = QStringLiteral("Enter a layout name.");
    const QString clash = QStringLiteral("This setup already has a layout with that name.");
    const Profile current = profile({window(QStringLiteral("a"), left.id)}, {QStringLiteral("Work")});
    struct Case {
        const char* name;
        QString draft;
        std::optional<Profile> current;
        std::optional<QString> error;
        std::optional<QString> shown;
    };
    // The error and the error shown part in the first row alone: an untouched field has an error,
    // so it cannot be saved, but nobody is told off before typing. Spaces around a name do not
    // count, and neither does case, so " Work " and "WORK" both clash with Work.
    const Case cases[] = {
        {"nothing typed", QString(), current, empty, std::nullopt},
        {"only spaces", QStringLiteral("   "), current, empty, empty},
        {"a line break", QStringLiteral("\n"), current, empty, empty},
        {"a free name", QStringLiteral("  Play "), current, std::nullopt, std::nullopt},
        {"a pin of this setup", QStringLiteral(" Work "), current, clash, clash},
        {"the same name in other case", QStringLiteral("WORK"), current, clash, clash},
        {"no saved setup yet", QStringLiteral("Work"), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pinNameError(c.draft, c.current), c.error);
        EXPECT_EQ(shownPinNameError(c.draft, c.current), c.shown);
    }
}

// ---- texts

TEST(MenuTexts, CaptionAboveTheMap) {
    EXPECT_EQ(caption(QStringLiteral("Text Editor"), true), QStringLiteral("Move Text Editor window to"));
    EXPECT_EQ(caption(QStringLiteral("Text Editor"), false), QStringLiteral("Move Text Editor window to"));
    EXPECT_EQ(caption(std::nullopt, true), QStringLiteral("Focus a window, then open this menu"));
    EXPECT_EQ(caption(std::nullopt, false), QStringLiteral("Connected displays"));
}

TEST(MenuTexts, StatusLineAndPauseTip) {
    EXPECT_EQ(statusLine(QStringLiteral("Could not save this setup. Disk full"), QStringLiteral("Saved.")),
              QStringLiteral("Could not save this setup. Disk full"));
    EXPECT_EQ(statusLine(std::nullopt, QStringLiteral("Saved.")), QStringLiteral("Saved."));
    EXPECT_EQ(statusLine(std::nullopt, QString()), std::nullopt);

    EXPECT_EQ(pauseToolTip(true), QStringLiteral("Pause automatic layouts"));
    EXPECT_EQ(pauseToolTip(false), QStringLiteral("Resume automatic layouts"));
}

// ---- display buttons

TEST(MenuDisplayButtons, NumberedInDeskOrder) {
    const Display a = display(QStringLiteral("A"), {3840, 0, 1920, 1080}, QStringLiteral("Third"));
    const Display b = display(QStringLiteral("B"), {0, 0, 1920, 1080}, QStringLiteral("First"));
    const Display c = display(QStringLiteral("C"), {1920, 0, 1920, 1080}, QStringLiteral("Second"));
    const Display above = display(QStringLiteral("D"), {0, -1080, 1920, 1080}, QStringLiteral("Above"));
    // Renames one display, so the titles prove that they come from this function and not from
    // Display::name.
    const auto named = [](const Display& d) {
        return d.name == QStringLiteral("Second") ? QStringLiteral("Studio") : d.name;
    };
    struct Case {
        const char* name;
        QList<Display> displays;
        QStringList titles;
    };
    // Order goes by left edge, then by top edge. Left edges 0, 1920 and 3840 give 1, 2 and 3
    // although the input is shuffled; First and Above both start at 0, and top -1080 comes before
    // 0.
    const Case cases[] = {
        {"three side by side, listed in any order",
         {a, b, c},
         {QStringLiteral("1 · First"), QStringLiteral("2 · Studio"), QStringLiteral("3 · Third")}},
        {"same left edge: the upper one first",
         {b, above},
         {QStringLiteral("1 · Above"), QStringLiteral("2 · First")}},
        {"none", {}, {}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        QStringList titles;
        for (const DisplayButton& button : displayButtons(tc.displays, named))
            titles.append(button.title);
        EXPECT_EQ(titles, tc.titles);
    }
    const QList<DisplayButton> buttons = displayButtons({a, b, c}, named);
    // The input order was A, B, C and the sorted one is B, C, A, so index 1 holds C. Its tip is
    // the name without the number.
    EXPECT_EQ(buttons[1].id, QStringLiteral("C"));
    EXPECT_EQ(buttons[1].toolTip, QStringLiteral("Studio"));
}

// ---- pinned layouts

TEST(MenuPins, RowsAndListHeight) {
    Profile current =
        profile({window(QStringLiteral("a"), left.id)}, {QStringLiteral("Work"), QStringLiteral("Talk")});
    // The pins hold copies, so emptying this one leaves the first pin and the setup's own layout
    // as they were.
    current.pins[1].layout.windows.clear();
    const QList<PinRow> rows = pinRows(current);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, current.pins[0].id);
    EXPECT_EQ(rows[0].toolTip, QStringLiteral("Restore \u201CWork\u201D"));
    EXPECT_TRUE(rows[0].enabled);
    EXPECT_FALSE(rows[1].enabled) << "a pinned layout without windows has nothing to restore";
    EXPECT_TRUE(pinRows(std::nullopt).isEmpty());

    // A row takes 29 points and the height stops growing at four rows: 4 × 29 = 116, and six pins
    // get the same 116.
    const std::pair<int, int> heights[] = {{0, 0}, {1, 29}, {4, 116}, {6, 116}};
    for (const auto& [pins, height] : heights)
        EXPECT_EQ(pinListHeight(pins), height) << pins << " pins";
}

} // namespace
} // namespace quillamore
