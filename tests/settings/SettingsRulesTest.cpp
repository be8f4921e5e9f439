/*
 * Checks, without any widget or controller, the rules that decide what the settings panes show and
 * what their buttons may do. Two displays side by side make up the connected desk, a third serves
 * setups that are not connected, and small builders turn display lists into saved profiles. Larger
 * tests are tables of input and expected answer, and each named row puts its name into the trace
 * so that a failure tells which row broke. The checks go from choosing a setup, through the texts,
 * to the conditions under which an action is allowed.
 */
#include "settings/SettingsRules.h"

#include "placement/Printers.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace quillamore {

namespace settings {
// Found by argument-dependent lookup, so it lives with the type.
void PrintTo(const SetupEntry& entry, std::ostream* out);
// GoogleTest prints entries through this when two lists differ, label first and key in brackets,
// as in "Away" (L). Without it a failure would show raw bytes.
void PrintTo(const SetupEntry& entry, std::ostream* out) {
    *out << '"' << entry.text.toStdString() << "\" (" << entry.key.toStdString() << ')';
}
} // namespace settings

namespace {

using namespace settings;

// One rectangle fills both frame members, so no test here can tell the two apart.
Display display(const QString& id, Rect frame, const QString& name) {
    return Display{id, name, frame, frame, false};
}

// L covers x 0 to 1920 and R starts at 1920, so they touch. T lies directly above L: its lower
// edge is at -1080 + 1080 = 0.
const Display left = display(QStringLiteral("L"), {0, 0, 1920, 1080}, QStringLiteral("Laptop"));
const Display right = display(QStringLiteral("R"), {1920, 0, 2560, 1440}, QStringLiteral("DELL"));
const Display tv = display(QStringLiteral("T"), {0, -1080, 1920, 1080}, QStringLiteral("TV"));

// Pins are copies of the profile's own layout, so they differ in id and name alone. Leaving out
// the name gives an unnamed setup, and the default of 0 pins gives one without pinned layouts.
Profile profileOn(const QList<Display>& displays, const QString& name = {}, int pins = 0) {
    Profile result{name, Layout{Date{725760000.0}, displays, {}}, {}};
    for (int i = 0; i < pins; ++i)
        result.pins.append(PinnedLayout{QUuid::createUuid(), QStringLiteral("Pin %1").arg(i), result.layout});
    return result;
}

// Files each profile under the id it reports, which is the key of its displays: a profile on T
// alone is found under "T".
Profiles profiles(const QList<Profile>& list) {
    Profiles result;
    for (const Profile& profile : list)
        result.insert(profile.id(), profile);
    return result;
}

// Objects at namespace level are initialised in the order written, so these two must stay below
// the displays they are built from.
const QList<Display> connected = {left, right};
const QString connectedKey = Display::key(connected);

// ---- the setup the panes show

TEST(SettingsSelection, APickedSetupIsShownWhileItIsSavedElseTheConnectedOne) {
    const Profile desk = profileOn(connected, QStringLiteral("Desk"));
    const Profile couch = profileOn({tv}, QStringLiteral("Couch"));
    struct Case {
        const char* name;
        std::optional<QString> selected;
        Profiles saved;
        QString id;
        std::optional<QString> profileName;
        QList<Display> screens;
    };
    // A pick counts while a profile is saved under it. With couch picked and just desk saved, the
    // id falls back to the connected key and the name to "Desk".
    const Case cases[] = {
        {"nothing picked, nothing saved", std::nullopt, {}, connectedKey, std::nullopt, connected},
        {"nothing picked, connected saved", std::nullopt, profiles({desk, couch}), connectedKey,
         QStringLiteral("Desk"), connected},
        {"another setup picked",
         couch.id(),
         profiles({desk, couch}),
         couch.id(),
         QStringLiteral("Couch"),
         {tv}},
        {"the connected setup picked", connectedKey, profiles({desk, couch}), connectedKey,
         QStringLiteral("Desk"), connected},
        {"a setup no longer saved", couch.id(), profiles({desk}), connectedKey, QStringLiteral("Desk"),
         connected},
        {"an unknown key, nothing saved", QStringLiteral("X|Y"), {}, connectedKey, std::nullopt, connected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = selectedID(c.selected, c.saved, connected);
        EXPECT_EQ(id, c.id);
        const std::optional<Profile> shown = profile(id, c.saved);
        // Compared as optionals, so that no profile at all differs from a profile whose name is
        // empty.
        EXPECT_EQ(shown ? std::optional<QString>(shown->name) : std::nullopt, c.profileName);
        EXPECT_EQ(screens(id, c.saved, connected), c.screens);
    }
    // a setup the connected displays do not match and nothing saved under it has no displays to show
    EXPECT_TRUE(screens(couch.id(), profiles({desk}), connected).isEmpty());
}

TEST(SettingsSelection, ThePickerIsForSetupsAndLayoutsOnceASetupIsSaved) {
    // The one saved setup is on T, which is not connected: being saved is enough to bring the
    // picker.
    const Profiles saved = profiles({profileOn({tv})});
    for (const Pane pane : allPanes) {
        SCOPED_TRACE(paneName(pane).toStdString());
        EXPECT_FALSE(showsSetupPicker(pane, {}));
        EXPECT_EQ(showsSetupPicker(pane, saved), pane != Pane::general);
    }
}

TEST(SettingsSelection, PickerEntries) {
    // equal labels go by key; labels by code point, not by the user's language
    const Display a = display(QStringLiteral("A"), {0, 0, 1920, 1080}, QStringLiteral("Same"));
    // The case below lists b's profile before a's, yet expects A first.
    const Display b = display(QStringLiteral("B"), {0, 0, 1920, 1080}, QStringLiteral("Same"));
    struct Case {
        const char* name;
        Profiles saved;
        QList<SetupEntry> entries;
    };
    // By code point capitals come before small letters, so "Couch" and "Desk" precede "away",
    // while "Away" precedes "Couch". Digits come earlier still, which puts "3-display setup"
    // before "Same".
    const Case cases[] = {
        {"nothing saved", {}, {{connectedKey, QStringLiteral("2-display setup · Connected")}}},
        {"only other setups: the connected one first",
         profiles({profileOn({tv}, QStringLiteral("Couch")), profileOn({left}, QStringLiteral("Away"))}),
         {{connectedKey, QStringLiteral("2-display setup · Connected")},
          {QStringLiteral("L"), QStringLiteral("Away")},
          {QStringLiteral("T"), QStringLiteral("Couch")}}},
        {"the connected setup saved: marked in its place",
         profiles({profileOn({tv}, QStringLiteral("Couch")), profileOn(connected, QStringLiteral("Desk")),
                   profileOn({left}, QStringLiteral("away"))}),
         {{QStringLiteral("T"), QStringLiteral("Couch")},
          {connectedKey, QStringLiteral("Desk · Connected")},
          {QStringLiteral("L"), QStringLiteral("away")}}},
        {"unnamed setups by their displays, equal labels by key",
         profiles({profileOn({b}), profileOn({a}), profileOn({left, right, tv})}),
         {{connectedKey, QStringLiteral("2-display setup · Connected")},
          {Display::key({left, right, tv}), QStringLiteral("3-display setup")},
          {QStringLiteral("A"), QStringLiteral("Same")},
          {QStringLiteral("B"), QStringLiteral("Same")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the label the connected setup gets while it is not saved. Once it
        // is saved as "Desk" its own name is used, with the same mark added.
        EXPECT_EQ(setupEntries(c.saved, connected, QStringLiteral("2-display setup")), c.entries);
    }
}

// ---- texts

TEST(SettingsTexts, PanesInSidebarOrder) {
    QStringList names, symbols;
    for (const Pane pane : allPanes) {
        names.append(paneName(pane));
        symbols.append(paneSymbol(pane));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Display setups"), QStringLiteral("Layouts"),
                                  QStringLiteral("General")}));
    EXPECT_EQ(symbols,
              (QStringList{QStringLiteral("rectangle.on.rectangle"), QStringLiteral("rectangle.3.group"),
                           QStringLiteral("slider.horizontal.3")}));
}

TEST(SettingsTexts, SavedWindowsLineInTheUsersFormatAndZone) {
    // Locale and zone are passed in, so the expected text does not depend on the machine running
    // the test.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QTimeZone utc = QTimeZone::utc();
    Profile one = profileOn(connected);
    // 2024-03-05 14:03:20 UTC
    one.layout.date = Date::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 3, 20), utc));
    one.layout.windows = {SavedWindow{QUuid::createUuid(), QStringLiteral("a"), {}, {}, left.id, {}, {}}};
    // Appending the one-window list twice gives 1 + 1 + 1 = 3 windows, enough to check the plural
    // against the singular.
    Profile three = one;
    three.layout.windows.append(one.layout.windows);
    three.layout.windows.append(one.layout.windows);

    EXPECT_EQ(savedWindowsLine(one, german, utc), QStringLiteral("1 saved window · 05.03.24 14:03"));
    EXPECT_EQ(savedWindowsLine(three, german, utc), QStringLiteral("3 saved windows · 05.03.24 14:03"));
    // shown in the user's time zone, not the file's
    EXPECT_EQ(savedWindowsLine(three, german, QTimeZone(QByteArrayLiteral("America/New_York"))),
              QStringLiteral("3 saved windows · 05.03.24 09:03"));
}

TEST(SettingsTexts, DisplayCaptionCutsTheSizeTowardZero) {
    struct Case {
        Rect frame;
        const char* caption;
    };
    // Rounding would turn 1279.9 × 800.99 into 1280 × 801 and fail the second case. A side of 0.5
    // becomes 0, and the negative origin plays no part.
    const Case cases[] = {
        {{0, 0, 2560, 1440}, "DELL · 2560 × 1440"},
        {{-1280, -0.5, 1279.9, 800.99}, "DELL · 1279 × 800"},
        {{0, 0, 0.5, 0}, "DELL · 0 × 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayCaption(display(QStringLiteral("D"), c.frame, QStringLiteral("DELL"))),
                  QString::fromUtf8(c.caption));
}

TEST(SettingsTexts, StoredDisplayNameIsTheUsersOrNothing) {
    // R has no entry, and the answer is then empty, not the platform's name for the display.
    const QMap<QString, QString> names{{QStringLiteral("L"), QStringLiteral("Main")}};
    EXPECT_EQ(storedDisplayName(names, QStringLiteral("L")), QStringLiteral("Main"));
    EXPECT_EQ(storedDisplayName(names, QStringLiteral("R")), QString());
}

// ---- what may be done

TEST(SettingsEnableRules, RenameNeedsASavedSetupAndAChangedName) {
    const Profile desk = profileOn(connected, QStringLiteral("Desk"));
    struct Case {
        const char* name;
        QString typed;
        std::optional<Profile> profile;
        bool canRename;
    };
    // The typed text is compared exactly with the stored name. "Desk " therefore counts as a
    // change, while an empty field over an unnamed setup does not.
    const Case cases[] = {
        {"no saved setup", QStringLiteral("Home"), std::nullopt, false},
        {"the stored name", QStringLiteral("Desk"), desk, false},
        {"another name", QStringLiteral("Home"), desk, true},
        {"only spaces added: not the stored text", QStringLiteral("Desk "), desk, true},
        {"emptied", QString(), desk, true},
        {"unnamed setup, nothing typed", QString(), profileOn(connected), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canRename(c.typed, c.profile), c.canRename);
    }
}

TEST(SettingsEnableRules, DisplayNamesIdentifyFirstLayoutAndManage) {
    // Display names follow the same exact comparison, and emptying a stored name is a change that
    // can be saved.
    EXPECT_FALSE(canSaveDisplayName(QStringLiteral("Main"), QStringLiteral("Main")));
    EXPECT_FALSE(canSaveDisplayName(QString(), QString()));
    EXPECT_TRUE(canSaveDisplayName(QStringLiteral("Main "), QStringLiteral("Main")));
    EXPECT_TRUE(canSaveDisplayName(QString(), QStringLiteral("Main")));

    struct IdentifyCase {
        const char* name;
        QString id;
        bool suspended;
        bool canIdentify;
    };
    // Both conditions must hold: the setup is the connected one and the session is not suspended.
    const IdentifyCase identify[] = {
        {"connected", connectedKey, false, true},
        {"connected, session away", connectedKey, true, false},
        {"another setup", QStringLiteral("T"), false, false},
    };
    for (const IdentifyCase& c : identify) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canIdentify(c.id, connected, c.suspended), c.canIdentify);
    }

    EXPECT_TRUE(canSaveFirstLayout(false));
    EXPECT_FALSE(canSaveFirstLayout(true));

    // A missing profile and a profile without pins give the same answer; one pin is enough to
    // change it.
    EXPECT_FALSE(showsManageLayouts(std::nullopt));
    EXPECT_FALSE(showsManageLayouts(profileOn(connected)));
    EXPECT_TRUE(showsManageLayouts(profileOn(connected, {}, 1)));
}

TEST(SettingsEnableRules, LoginSwitchAndApproval) {
    using Status = LoginItem::Status;
    struct Case {
        Status status;
        bool on;
        bool approval;
    };
    // An item waiting for approval already counts as on, and it is the one status that also asks
    // for the approval row.
    const Case cases[] = {
        {Status::notRegistered, false, false},
        {Status::enabled, true, false},
        {Status::requiresApproval, true, true},
        {Status::notFound, false, false},
    };
    for (const Case& c : cases) {
        // The cast is needed because a scoped enum does not turn into a number by itself.
        SCOPED_TRACE(int(c.status));
        EXPECT_EQ(loginSwitchOn(c.status), c.on);
        EXPECT_EQ(showsLoginApproval(c.status), c.approval);
    }
}

} // namespace
} // namespace quillamore
