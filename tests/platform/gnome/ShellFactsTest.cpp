/*
 * Checks how replies from mutter and from the GNOME Shell extension turn into monitor identities,
 * screens, windows and move requests. Some tests load recorded JSON and strip it to the plain
 * values the bus side hands over; others build a good value by hand and break one field at a time.
 * The parsers give no value when a reply does not read, so a failed read is never mistaken for an
 * empty list. Identities and monitors are parsed apart and meet in screenList, which matches them
 * by connector.
 */
#include "platform/gnome/ShellFacts.h"

#include "support/EdidBlock.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quillamore::gnome {

namespace {

// The id X11Screens gives the monitor when no other connected one shares its identity.
QString aloneId(const std::optional<EdidInfo>& edid, const QString& connector) {
    // The list holds a single source, so there is no twin to tell it from and the first id is the
    // monitor's own. The tests take this as the expected value.
    return displayIds({DisplaySource{edid, connector}}).front();
}

// A recorded reply (busctl's JSON: {"type": …, "data": …}, variants the same) as the plain values the
// bus side hands over: the out arguments as a list, every variant unwrapped.
QVariant unwrap(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = v.toMap();
        // Only a map with exactly the two keys type and data is a wrapper: {"type": "u", "data":
        // 5} becomes 5. A dictionary that has a third key, or just one of these, stays a
        // dictionary. The data is unwrapped again, as a variant may hold another.
        if (map.size() == 2 && map.contains(QStringLiteral("type")) && map.contains(QStringLiteral("data")))
            return unwrap(map.value(QStringLiteral("data")));
        for (QVariant& value : map)
            value = unwrap(value);
        return map;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList values = v.toList();
        for (QVariant& value : values)
            value = unwrap(value);
        return values;
    }
    return v;
}

// A file that does not open is recorded as a failure but does not end the test, since the ASSERT
// macros need a function that returns void. The caller then goes on with an invalid value.
QVariant reply(const QString& name) {
    QFile file(Fixtures::path(QStringLiteral("gnome/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return unwrap(QJsonDocument::fromJson(file.readAll()).toVariant());
}

// The first out argument of a recorded reply.
QVariant first(const QString& name) {
    // value(0) gives an invalid value for an empty list, so a bad recording reaches the parser as
    // no value and does not read out of range.
    return reply(name).toList().value(0);
}

// ---- who a monitor is

// A monitor keeps the id it has on X11, where it is read from its EDID: saved setups carry over between
// an X11 and a GNOME session of the same desk.
TEST(GnomeMonitorIdentity, TheSameMonitorHasTheIdX11GivesIt) {
    const auto identities = monitorIdentities(reply(QStringLiteral("three-monitors-state.json")),
                                              reply(QStringLiteral("three-monitors-resources.json")));
    ASSERT_TRUE(identities.has_value());
    ASSERT_EQ(identities->size(), 3);
    struct Case {
        const char* label;
        QString connector;
        QString x11Uuid; // what X11Screens derives for the same monitor on the same connector
        QString name;
    };
    // The tags 0xfc and 0xff mark the name and the serial text in an EDID. The second monitor has
    // neither, so the name shown falls back to its connector, as it does for the third, which has
    // no EDID.
    const std::vector<Case> cases = {
        {"names and serial in the EDID, which mutter hands out", QStringLiteral("DP-1"),
         aloneId(parseEdid(edidBlock("DEL", 0xa0ff, 0x12345678, {{0xfc, "DELL U2720Q"}, {0xff, "7QFX123"}})),
                 QStringLiteral("DP-1")),
         QStringLiteral("DELL U2720Q")},
        {"codes only: mutter's names carry every field", QStringLiteral("HDMI-1"),
         aloneId(parseEdid(edidBlock("GSM", 0x5b09, 0x0001e240, {})), QStringLiteral("HDMI-1")),
         QStringLiteral("HDMI-1")},
        {"no EDID: the connector alone", QStringLiteral("eDP-1"),
         aloneId(std::nullopt, QStringLiteral("eDP-1")), QStringLiteral("eDP-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Looked up by connector, so the test does not depend on the order of the reply. A missing
        // connector stops the test before the iterator is used.
        const auto it = std::find_if(identities->begin(), identities->end(),
                                     [&](const MonitorIdentity& m) { return m.connector == c.connector; });
        ASSERT_NE(it, identities->end());
        EXPECT_EQ(it->displayUuid(), c.x11Uuid);
        EXPECT_EQ(it->localizedName(), c.name);
    }
}

TEST(GnomeMonitorIdentity, IdsFromTheNamesAloneFollowTheEdidFields) {
    // The identity is built without an EDID, so the id has to come from these four texts alone.
    const auto uuid = [](const char* vendor, const char* product, const char* serial, const char* connector) {
        return MonitorIdentity{QString::fromLatin1(connector), QString::fromLatin1(vendor),
                               QString::fromLatin1(product), QString::fromLatin1(serial), std::nullopt}
            .displayUuid();
    };
    // the names mutter gives an EDID without descriptors make the id X11 makes from the EDID itself
    EXPECT_EQ(uuid("GSM", "0x5b09", "0x0001e240", "HDMI-2"),
              aloneId(parseEdid(edidBlock("GSM", 0x5b09, 0x0001e240, {})), QStringLiteral("HDMI-2")));
    // a serial tells two identical panels apart wherever they are plugged in
    EXPECT_EQ(uuid("GSM", "0x5b09", "0x0001e240", "HDMI-1"), uuid("GSM", "0x5b09", "0x0001e240", "DP-3"));
    // The serials differ in their last digit only, and that must be enough for another id.
    EXPECT_NE(uuid("GSM", "0x5b09", "0x0001e240", "HDMI-1"), uuid("GSM", "0x5b09", "0x0001e241", "HDMI-1"));
    // without one, a monitor alone in its identity keeps its id on any connector too
    EXPECT_EQ(uuid("GSM", "0x5b09", "0x00000000", "HDMI-1"), uuid("GSM", "0x5b09", "0x00000000", "DP-3"));
    // mutter's "unknown" is no EDID at all
    EXPECT_EQ(uuid("unknown", "unknown", "unknown", "eDP-1"), aloneId(std::nullopt, QStringLiteral("eDP-1")));
    // The usual text form of a UUID without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(uuid("GSM", "0x5b09", "0x0001e240", "HDMI-1").size(), 36);
}

TEST(GnomeMonitorIdentity, RecordedVirtualMonitorsAreTwoDisplays) {
    // gnome-shell --headless --virtual-monitor 1280x800 --virtual-monitor 1024x768, as mutter 43 answers
    const auto identities = monitorIdentities(reply(QStringLiteral("virtual-monitors-state.json")),
                                              reply(QStringLiteral("virtual-monitors-resources.json")));
    ASSERT_TRUE(identities.has_value());
    ASSERT_EQ(identities->size(), 2);
    EXPECT_EQ(identities->at(0).connector, QStringLiteral("Meta-0"));
    EXPECT_EQ(identities->at(1).connector, QStringLiteral("Meta-1"));
    EXPECT_FALSE(identities->at(0).edid.has_value());
    // Equal ids would make the two monitors one display wherever the id serves as a key.
    EXPECT_NE(identities->at(0).displayUuid(), identities->at(1).displayUuid());
    // There is no EDID to take a name from, so this one comes from mutter's reply.
    EXPECT_EQ(identities->at(0).localizedName(), QStringLiteral("MetaVirtualMonitor"));
}

TEST(GnomeMonitorIdentity, AStateThatDoesNotReadIsNoList) {
    const QVariantList spec{QStringLiteral("DP-1"), QStringLiteral("DEL"), QStringLiteral("X"),
                            QStringLiteral("1")};
    // Builds a reply in the shape of mutter's GetCurrentState: a serial, the monitors, the logical
    // monitors and the properties, with one monitor in it and no logical ones.
    const auto state = [](const QVariantList& monitor) {
        return QVariant(QVariantList{1, QVariantList{monitor}, QVariantList{}, QVariantMap{}});
    };
    // The good reply comes first. It shows that the builder's shape is accepted, so the refusals
    // after it come from what each of them breaks.
    EXPECT_TRUE(monitorIdentities(state({spec, QVariantList{}, QVariantMap{}})).has_value());
    EXPECT_FALSE(
        monitorIdentities(state({QVariantList{QStringLiteral("DP-1")}, QVariantList{}})).has_value());
    EXPECT_FALSE(monitorIdentities(state({QVariantList{5, QStringLiteral("DEL"), QStringLiteral("X"),
                                                       QStringLiteral("1")}}))
                     .has_value());
    EXPECT_FALSE(monitorIdentities(QVariant(QStringLiteral("no"))).has_value());
}

// Screens carry this number and the table of ids is keyed by it. The tests below compute it afresh
// from the connector to find an entry, which works because the same text gives the same number.
TEST(GnomeDisplayNumber, TheSameConnectorHasTheSameNumber) {
    EXPECT_EQ(displayNumber(QStringLiteral("DP-1")), displayNumber(QStringLiteral("DP-1")));
    EXPECT_NE(displayNumber(QStringLiteral("DP-1")), displayNumber(QStringLiteral("DP-2")));
    EXPECT_NE(displayNumber(QStringLiteral("DP-1")), 0u);
}

// ---- where the monitors are

TEST(GnomeScreenList, MirrorsTheX11ScreenSpaceWithThePrimaryFirst) {
    const auto monitors = shellMonitors(first(QStringLiteral("monitors.json")));
    ASSERT_TRUE(monitors.has_value());
    ASSERT_EQ(monitors->size(), 2);
    // The reply lists the turned monitor first, and it is not the primary. The primary's place at
    // the head of the screen list below is therefore the work of screenList, not of the reply's
    // order.
    EXPECT_EQ(
        monitors->at(0),
        (ShellMonitor{QStringLiteral("HDMI-1"), {1920, 0, 1080, 1920}, {1920, 0, 1080, 1920}, false, 1.0}));
    const auto identities = monitorIdentities(reply(QStringLiteral("three-monitors-state.json")),
                                              reply(QStringLiteral("three-monitors-resources.json")));
    ASSERT_TRUE(identities.has_value());
    // There are three identities but two monitors. The identity left over, eDP-1, is passed over,
    // whereas a monitor without an identity makes the whole list fail, as checked further down.
    const auto list = screenList(*monitors, *identities);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->screens.size(), 2);
    const Screen& primary = list->screens[0];
    const Screen& rotated = list->screens[1];
    EXPECT_EQ(primary.screenNumber.value<quint32>(), displayNumber(QStringLiteral("DP-1")));
    EXPECT_EQ(primary.localizedName, QStringLiteral("DELL U2720Q"));
    // y up from the primary's bottom-left: the 32-px top bar comes off the top
    EXPECT_EQ(primary.frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(primary.visibleFrame, (Rect{0, 0, 1920, 1048}));
    // a portrait monitor whose top is level with the primary's reaches 840 below it
    EXPECT_EQ(rotated.frame, (Rect{1920, -840, 1080, 1920}));
    // The new y is the primary's height less the monitor's bottom edge in pixels: 1080 - (0 +
    // 1920) = -840. The x stays as it is.
    EXPECT_EQ(rotated.frame, toScreenSpace({1920, 0, 1080, 1920}, {0, 0, 1920, 1080}));
    EXPECT_EQ(list->uuids.at(displayNumber(QStringLiteral("HDMI-1"))), identities->at(1).displayUuid());

    // a monitor mutter does not name yet: the two reads crossed a change
    EXPECT_FALSE(screenList(*monitors, identities->mid(0, 1)).has_value());
    // No monitors at all is an answer, an empty list, and not a failed read.
    EXPECT_TRUE(screenList({}, {}).has_value());
}

// mutter names identical monitors alike; the list tells them apart by their connectors, and a monitor
// without a serial alone keeps the id it has on any connector, which older versions bound to it.
TEST(GnomeScreenList, IdenticalMonitorsAreTwoDisplays) {
    // Vendor and product are fixed, so two of these differ in their connector and, if the caller
    // wishes, in their serial.
    const auto identity = [](const char* connector, const char* serial) {
        return MonitorIdentity{QString::fromLatin1(connector), QStringLiteral("GSM"),
                               QStringLiteral("0x5b09"), QString::fromLatin1(serial), std::nullopt};
    };
    const QList<ShellMonitor> two{
        ShellMonitor{QStringLiteral("DP-1"), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true, 1.0},
        ShellMonitor{QStringLiteral("DP-2"), {1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}, false, 1.0}};
    const quint32 first = displayNumber(QStringLiteral("DP-1"));
    const quint32 second = displayNumber(QStringLiteral("DP-2"));
    // Twins may share a real serial or have none, which 0x00000000 stands for. In both cases the
    // connector has to tell them apart.
    for (const char* serial : {"0x01010101", "0x00000000"}) {
        SCOPED_TRACE(serial);
        const auto twins = screenList(two, {identity("DP-1", serial), identity("DP-2", serial)});
        ASSERT_TRUE(twins.has_value());
        EXPECT_NE(twins->uuids.at(first), twins->uuids.at(second));
        // Twins get no entry here; the monitor that stands alone below does.
        EXPECT_TRUE(twins->formerIds.isEmpty());
    }
    const auto alone = screenList(two.mid(0, 1), {identity("DP-1", "0x00000000")});
    ASSERT_TRUE(alone.has_value());
    const DisplaySource source = identity("DP-1", "0x00000000").source();
    // The former id is the key and the id in use now is the value, so a lookup leads from the old
    // one to the new one.
    EXPECT_EQ(alone->formerIds, (QHash<QString, QString>{{formerDisplayId(source), alone->uuids.at(first)}}));
    // The monitor is on DP-1, yet the id computed for DP-3 is the same: with no serial and no
    // twin, the connector has no part in it.
    EXPECT_EQ(alone->uuids.at(first), identity("DP-3", "0x00000000").displayUuid());
}

// As a headless GNOME Shell 43 with the extension answers: two virtual monitors, the primary listed first
// with the top bar on it.
TEST(GnomeScreenList, RecordedShellMonitors) {
    const auto monitors = shellMonitors(first(QStringLiteral("recorded-monitors.json")));
    // The state is passed alone, without the resources reply the other tests add. Identities must
    // come out of the names in the state by themselves.
    const auto identities = monitorIdentities(reply(QStringLiteral("recorded-state.json")));
    ASSERT_TRUE(monitors.has_value());
    ASSERT_TRUE(identities.has_value());
    const auto list = screenList(*monitors, *identities);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->screens.size(), 2);
    EXPECT_EQ(list->screens[0].frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(list->screens[0].visibleFrame, (Rect{0, 0, 1920, 1048}));
    // The y follows from the same turn of the axis: a monitor 900 high whose top is level with the
    // primary's ends at 1080 - (0 + 900) = 180.
    EXPECT_EQ(list->screens[1].frame, (Rect{1920, 180, 1440, 900}));
    // The top bar takes 1080 - 1048 = 32 pixels from the primary only, so the other screen is
    // visible in full.
    EXPECT_EQ(list->screens[1].visibleFrame, list->screens[1].frame);
    EXPECT_EQ(list->uuids.size(), 2u);
}

TEST(GnomeScreenList, MonitorsThatDoNotReadAreNoList) {
    // An entry has eleven fields: the connector, two rectangles of four numbers, the primary flag
    // and the scale. Index 3 is therefore the first width and index 10 the scale, which the broken
    // entries below rely on.
    const QVariantList good{QStringLiteral("DP-1"), 0, 0, 10, 10, 0, 0, 10, 10, 1, 1.0};
    EXPECT_TRUE(shellMonitors(QVariantList{good}).has_value());
    struct Case {
        const char* label;
        QVariant reply;
    };
    // Each broken entry starts as a copy of the good one and differs from it in one thing, so that
    // thing alone causes the refusal.
    QVariantList shortEntry = good;
    shortEntry.removeLast();
    QVariantList negative = good;
    negative[3] = -10;
    QVariantList textScale = good;
    textScale[10] = QStringLiteral("1");
    const std::vector<Case> cases = {
        {"one field short, as the first draft of the interface had it", QVariantList{shortEntry}},
        {"a negative width", QVariantList{negative}},
        {"a scale that is text", QVariantList{textScale}},
        {"not a list", QStringLiteral("monitors")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(shellMonitors(c.reply).has_value());
    }
}

TEST(GnomeScreenList, WithoutTheExtensionMutterLaysTheMonitorsOut) {
    struct Case {
        const char* label;
        QString fixture;
        QList<ShellMonitor> expected;
    };
    // Both rectangles of a monitor are alike here, so no room is taken off for a top bar. The
    // turned and scaled desk is laid out in logical pixels: at scale 2 a width of 1920 covers 3840
    // pixels of the panel, and each monitor starts where the one before it ends, at 1920 and then
    // at 1920 + 1080 = 3000.
    const std::vector<Case> cases = {
        {"recorded virtual monitors, physical layout",
         QStringLiteral("virtual-monitors-state.json"),
         {{QStringLiteral("Meta-0"), {0, 0, 1280, 800}, {0, 0, 1280, 800}, true, 1.0},
          {QStringLiteral("Meta-1"), {1280, 0, 1024, 768}, {1280, 0, 1024, 768}, false, 1.0}}},
        {"logical layout: scaled by two, turned, and one at its own size",
         QStringLiteral("three-monitors-state.json"),
         {{QStringLiteral("DP-1"), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true, 2.0},
          {QStringLiteral("HDMI-1"), {1920, 0, 1080, 1920}, {1920, 0, 1080, 1920}, false, 1.0},
          {QStringLiteral("eDP-1"), {3000, 0, 1600, 900}, {3000, 0, 1600, 900}, false, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto monitors = logicalMonitors(reply(c.fixture));
        ASSERT_TRUE(monitors.has_value());
        EXPECT_EQ(*monitors, c.expected);
    }
}

// ---- windows

// GetExtensionInfo's dictionary as GNOME Shell fills it: its state a double, the error a string.
TEST(GnomeExtensionStatus, IsTheStateGnomeShellReports) {
    using State = ExtensionStatus::State;
    // The enabled key is true whatever the state, so a case that expects disabled or out of date
    // also shows that the state number decides and not this key.
    const auto info = [](double state, const QString& error = {}) {
        return QVariant(QVariantMap{{QStringLiteral("uuid"), QStringLiteral("quillamore@quillamore.org")},
                                    {QStringLiteral("state"), state},
                                    {QStringLiteral("enabled"), true},
                                    {QStringLiteral("error"), error}});
    };
    // An empty dictionary means the shell does not know the extension, which counts as not
    // installed. A dictionary that has other keys but no state is unknown, and so are a number
    // without a meaning here, such as 42, and a value that is no dictionary.
    const struct {
        const char* name;
        QVariant info;
        State state;
        QString error;
    } cases[] = {
        {"enabled (ACTIVE from 46)", info(1), State::enabled, {}},
        {"disabled (INACTIVE from 46)", info(2), State::disabled, {}},
        {"in error", info(3, QStringLiteral("SyntaxError: import declarations may only appear at top level")),
         State::error, QStringLiteral("SyntaxError: import declarations may only appear at top level")},
        {"out of date, though enabled", info(4), State::outOfDate, {}},
        {"loaded, never enabled", info(6), State::disabled, {}},
        {"uninstalled", info(99), State::notInstalled, {}},
        {"unknown to the shell", QVariant(QVariantMap{}), State::notInstalled, {}},
        {"a state of a later shell", info(42), State::unknown, {}},
        {"no state",
         QVariant(QVariantMap{{QStringLiteral("uuid"), QStringLiteral("x")}}),
         State::unknown,
         {}},
        {"no dictionary", QVariant(QStringLiteral("x")), State::unknown, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtensionStatus status = extensionStatus(c.info, QStringLiteral("48.7"));
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.error, c.error);
        // The version is handed through in each case, even when the state could not be read.
        EXPECT_EQ(status.shellVersion, QStringLiteral("48.7"));
    }
}

TEST(GnomeWindows, TheExtensionsDictionariesBecomeWindows) {
    const auto windows = shellWindows(first(QStringLiteral("windows.json")));
    ASSERT_TRUE(windows.has_value());
    ASSERT_EQ(windows->size(), 4);
    struct Case {
        const char* label;
        quint64 id;
        // The process id where one is known. Without one the key is made from the window's id and
        // is negative, -13 for id 12, so it cannot be taken for a real process.
        qint64 processKey;
        std::optional<QString> bundle;
        PixelRect frame;
        // The fields are, in order: maximized each way, full-screen, minimized, on all workspaces,
        // and the workspace. Workspaces count from 0, so the second one is 1, and a sticky window
        // has none.
        WindowState state;
    };
    const std::vector<Case> cases = {
        {"a maximized Wayland terminal",
         2,
         4100,
         QStringLiteral("org.gnome.Terminal"),
         {1920, 0, 1280, 1024},
         WindowState{true, true, false, false, false, 0}},
        {"an X11 window minimized on the second workspace",
         7,
         5200,
         QStringLiteral("Gimp"),
         {100, 80, 900, 700},
         WindowState{false, false, false, true, false, 1}},
        {"on every workspace: sticky, of no workspace",
         9,
         4100,
         QStringLiteral("org.gnome.Terminal"),
         {-40, 30, 640, 480},
         WindowState{false, false, false, false, true, std::nullopt}},
        {"no process known, no class: its own application, named by its app id",
         12,
         -13,
         QStringLiteral("org.example.Viewer"),
         {2000, 200, 800, 600},
         WindowState{false, false, true, false, false, 2}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        // Case i is held against window i, so the windows must keep the order of the reply. The
        // size checked above keeps the index in range.
        const ShellWindow& w = windows->at(qsizetype(i));
        EXPECT_EQ(w.id, c.id);
        EXPECT_EQ(w.processKey(), c.processKey);
        EXPECT_EQ(w.bundleIdentifier(), c.bundle);
        EXPECT_EQ(w.frame, c.frame);
        EXPECT_EQ(w.state, c.state);
    }
    EXPECT_EQ(windows->at(0).title, QStringLiteral("~ — Terminal"));
    EXPECT_EQ(windows->at(1).clientType, QStringLiteral("x11"));
}

TEST(GnomeWindows, RecordedWindow) {
    const auto windows = shellWindows(first(QStringLiteral("recorded-windows.json")));
    ASSERT_TRUE(windows.has_value());
    ASSERT_EQ(windows->size(), 1);
    const ShellWindow& w = windows->at(0);
    EXPECT_EQ(w.id, 3348189207u) << "mutter's ids need more than 31 bits";
    EXPECT_EQ(w.frame, (PixelRect{252, 137, 1415, 732}));
    EXPECT_EQ(w.bundleIdentifier(), QStringLiteral("gtk3-widget-factory"));
    EXPECT_EQ(w.state, (WindowState{false, false, false, false, false, 0}));
    EXPECT_EQ(w.clientType, QStringLiteral("wayland"));
}

// A list that does not read is a failed read: a window left out would look closed, and the program
// would save a layout without it.
TEST(GnomeWindows, AnEntryThatDoesNotReadFailsTheList) {
    // An id and a frame are all a window needs to read. A title, a state or a workspace may be
    // absent, but the cases below show that one of the wrong type is refused.
    const QVariantMap good{{QStringLiteral("id"), 5}, {QStringLiteral("frame"), QVariantList{0, 0, 10, 10}}};
    ASSERT_TRUE(shellWindows(QVariantList{good}).has_value());
    struct Case {
        const char* label;
        QString key;
        // An invalid value cannot be inserted as a test of its own, so it serves as the sign to
        // remove the key.
        QVariant value; // invalid: the key is taken out
    };
    const std::vector<Case> cases = {
        {"no id", QStringLiteral("id"), {}},
        {"id zero", QStringLiteral("id"), 0},
        {"no frame", QStringLiteral("frame"), {}},
        {"a frame of three numbers", QStringLiteral("frame"), QVariantList{0, 0, 10}},
        {"a title that is a number", QStringLiteral("title"), 7},
        {"a state that is text", QStringLiteral("minimized"), QStringLiteral("true")},
        {"a workspace that is not whole", QStringLiteral("workspace"), 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Inserting replaces a key that is there, such as the id, and adds one that is not, such
        // as the title, so one step serves both kinds of case.
        QVariantMap entry = good;
        if (c.value.isValid())
            entry.insert(c.key, c.value);
        else
            entry.remove(c.key);
        // The broken entry stands behind a good one. A parser that merely skipped it would return
        // a list of one window and fail this check.
        EXPECT_FALSE(shellWindows(QVariantList{good, entry}).has_value());
    }
    EXPECT_FALSE(shellWindows(QVariantList{good, QStringLiteral("window")}).has_value());
    EXPECT_TRUE(shellWindows(QVariantList{}).has_value()) << "no windows is an answer too";
}

// The application of a window without a process is asked for by its process identifier (32 bits): the
// key must survive that, whatever mutter's id.
TEST(GnomeWindows, AWindowWithoutAProcessIsFoundByItsApplicationsIdentifier) {
    // The ids cover the edges of 32 bits. 0x7fffffff is the largest signed value, and -1 -
    // 2147483647 = -2147483648 still fits. 3348189207 fits only without a sign, and 1 shifted by
    // 40 does not fit at all, so the key cannot simply be the negated id.
    for (const quint64 id : {quint64(12), quint64(3348189207u), quint64(0x7fffffffu), quint64(1) << 40}) {
        ShellWindow w;
        w.id = id;
        const QList<RunningWindowOwner> owners = runningApplications({w});
        ASSERT_EQ(owners.size(), 1);
        EXPECT_LT(owners[0].app.processIdentifier, 0) << id;
        // Compared in 64 bits: a key that lost its upper bits on the way into the identifier would
        // differ here. A later lookup by that identifier would then miss the window.
        EXPECT_EQ(qint64(owners[0].app.processIdentifier), w.processKey()) << id;
    }
}

TEST(GnomeWindows, OwnersAreGroupedInTheOrderOfTheirFirstWindow) {
    const auto windows = shellWindows(first(QStringLiteral("windows.json")));
    ASSERT_TRUE(windows.has_value());
    const QList<RunningWindowOwner> owners = runningApplications(*windows);
    // Four windows make three owners, since windows 2 and 9 both belong to process 4100. That
    // owner stays in front because its first window leads the list, even though its other window
    // comes third.
    ASSERT_EQ(owners.size(), 3);
    EXPECT_EQ(owners[0].app.processIdentifier, 4100);
    EXPECT_EQ(owners[0].app.bundleIdentifier, QStringLiteral("org.gnome.Terminal"));
    EXPECT_TRUE(owners[0].hasFocus) << "its second window has the focus";
    EXPECT_EQ(owners[1].app.processIdentifier, 5200);
    EXPECT_FALSE(owners[1].hasFocus);
    EXPECT_EQ(owners[2].app.processIdentifier, -13);
    for (const RunningWindowOwner& owner : owners)
        EXPECT_EQ(owner.app.activationPolicy, RunningApplication::regular);
}

// ---- moves

TEST(GnomeMoves, TheStateTravelsWithTheFrame) {
    using Keys = QVariantMap;
    const QString maximized = QStringLiteral("maximized");
    const QString fullscreen = QStringLiteral("fullscreen");
    const QString minimized = QStringLiteral("minimized");
    const QString sticky = QStringLiteral("on-all-workspaces");
    const QString workspace = QStringLiteral("workspace");
    struct Case {
        const char* label;
        std::optional<WindowState> state;
        Keys expected;
    };
    // A key that is absent leaves that property as it is, so a request without a state names just
    // the two that would hold the window back from its frame. A given state also names minimized
    // and sticky when they are false. The workspace is sent if it is known and the window is not
    // sticky: the last case has workspace 1 and drops it.
    const std::vector<Case> cases = {
        {"no state: out of maximized and full-screen, the rest kept", std::nullopt,
         Keys{{maximized, false}, {fullscreen, false}}},
        {"a plain window on the third workspace", WindowState{false, false, false, false, false, 2},
         Keys{{maximized, false}, {fullscreen, false}, {minimized, false}, {sticky, false}, {workspace, 2}}},
        {"maximized one way is maximized", WindowState{true, false, false, false, false, std::nullopt},
         Keys{{maximized, true}, {fullscreen, false}, {minimized, false}, {sticky, false}}},
        {"sticky: no workspace of its own", WindowState{false, false, true, true, true, 1},
         Keys{{maximized, false}, {fullscreen, true}, {minimized, true}, {sticky, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(frameStateKeys(c.state), c.expected);
    }
}

// A Wayland window takes its frame only once its client has drawn it: the wait after a move ends when
// the window shows what was asked, and only then.
TEST(GnomeMoves, AWindowShowsItsRequestOnceItStandsThere) {
    const PixelRect target{100, 50, 800, 600};
    const auto window = [](PixelRect frame, WindowState state) {
        ShellWindow w;
        w.id = 1;
        w.frame = frame;
        w.state = state;
        return w;
    };
    const WindowState plain;
    WindowState maximized;
    maximized.maximizedHorizontally = maximized.maximizedVertically = true;
    WindowState minimized;
    minimized.minimized = true;
    // Both sets of keys come from the function tested above, so the check runs against the same
    // keys that a given state turns into.
    const QVariantMap noState = frameStateKeys(std::nullopt);
    const QVariantMap toMaximized = frameStateKeys(maximized);
    struct Case {
        const char* label;
        ShellWindow now;
        QVariantMap keys;
        bool shows;
    };
    // The frame does not count in each case. A window that was to be maximized passes at 1920 by
    // 1048 although the target is 800 by 600, and one at the exact target fails while it is not
    // maximized. A minimized window passes at another frame too, so a wait on it does not run on
    // for a frame it does not show.
    const std::vector<Case> cases = {
        {"at the frame", window(target, plain), noState, true},
        {"still at the old size", window({100, 50, 640, 480}, plain), noState, false},
        {"still maximized where it should have left it", window({0, 0, 1920, 1048}, maximized), noState,
         false},
        {"maximized as asked, at the frame mutter gives it", window({0, 0, 1920, 1048}, maximized),
         toMaximized, true},
        {"not yet maximized", window(target, plain), toMaximized, false},
        {"minimized, which a request without state leaves alone", window({5, 5, 10, 10}, minimized), noState,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(frameShows(c.now, target, c.keys), c.shows);
    }
}

TEST(GnomeMoves, TheExtensionsCodesBecomeAnswers) {
    // Code 9 has no meaning of its own here and becomes a failure, as 2 does, so a code this
    // program does not know is not taken for success.
    const std::vector<std::pair<int, ax::Error>> cases = {
        {0, ax::Error::success},         {1, ax::Error::invalidElement}, {2, ax::Error::failure},
        {3, ax::Error::illegalArgument}, {9, ax::Error::failure},
    };
    for (const auto& [code, answer] : cases)
        EXPECT_EQ(frameAnswer(code), answer) << code;
}

} // namespace

} // namespace quillamore::gnome
