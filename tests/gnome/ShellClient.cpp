/*
 * Talks to the extension over D-Bus in two ways: ShellClient asks and waits, ShellSignals listens.
 * Each query goes through call(), which blocks for the reply and sets m_ok, and then unpacks the
 * reply's first argument; on failure the query returns 0 or an empty list, so ok() is what tells a
 * failure from an empty answer. ShellSignals routes the named signals into one slot, which appends
 * them to m_entries in order of arrival for has(), count() and indexOf() to search.
 */
#include "ShellClient.h"

#include "GnomeDesk.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace quillamore::gnome {

namespace {

// Shared by the calls and the signal connections, so both address the same object; only the
// interface name carries the trailing 1.
const QString service = QStringLiteral("org.quillamore.Shell");
const QString path = QStringLiteral("/org/quillamore/Shell");
const QString interface = QStringLiteral("org.quillamore.Shell1");

// A structure inside a variant arrives still marshalled, as a QDBusArgument, and is read here as
// four ints. A missing key gives an invalid variant and so an empty QRect, which listedWindow()
// skips for having no width.
QRect rectOf(const QVariant& value) {
    QRect rect;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        qint32 x = 0, y = 0, width = 0, height = 0;
        argument.beginStructure();
        argument >> x >> y >> width >> height;
        argument.endStructure();
        rect = QRect(x, y, width, height);
    }
    return rect;
}

} // namespace

// Writes the D-Bus structure (t(iiii)a{sv}): Qt's own operator writes the QRect as four ints. The
// order of the fields is the wire format.
QDBusArgument& operator<<(QDBusArgument& argument, const FrameRequest& request) {
    argument.beginStructure();
    argument << request.id << request.frame << request.state;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType() needs this reading twin to compile, though this client only sends
// requests. It must read in the order the writer writes.
const QDBusArgument& operator>>(const QDBusArgument& argument, FrameRequest& request) {
    argument.beginStructure();
    argument >> request.id >> request.frame >> request.state;
    argument.endStructure();
    return argument;
}

ShellClient::ShellClient(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    // Without both registrations QtDBus cannot marshal the argument of applyFrames(): the list is
    // a type of its own, beside its element.
    qDBusRegisterMetaType<FrameRequest>();
    qDBusRegisterMetaType<QList<FrameRequest>>();
}

QDBusMessage ShellClient::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, 10000);
    // A reply without arguments counts as a failure too, so once m_ok is true the callers can take
    // constFirst() without looking.
    m_ok = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    m_lastError = m_ok ? QString() : reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return reply;
}

quint32 ShellClient::version() {
    const QDBusMessage reply = call(QStringLiteral("GetVersion"));
    return m_ok ? reply.arguments().constFirst().toUInt() : 0;
}

// Asks for the whole window list at each poll until a window of the process has a real size. When
// several qualify in one answer, the last one listed wins; on a timeout the optional stays empty.
std::optional<ShellWindow> ShellClient::listedWindow(qint64 pid, int timeoutMs) {
    std::optional<ShellWindow> window;
    GnomeDesk::waitUntil(
        [&] {
            for (const ShellWindow& w : windows())
                if (w.pid == pid && w.frame.width() > 0 && w.frame.height() > 0)
                    window = w;
            return window.has_value();
        },
        timeoutMs);
    return window;
}

// Reads an array of string-to-variant maps. A key the entry lacks reads as 0, false or an empty
// string, which replaces even the -1 defaults of ShellWindow, so look in keys to tell an absent
// value from a zero one.
QList<ShellWindow> ShellClient::windows() {
    const QDBusMessage reply = call(QStringLiteral("GetWindows"));
    QList<ShellWindow> windows;
    if (!m_ok)
        return windows;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QVariantMap entry;
        list >> entry;
        ShellWindow w;
        w.keys = entry.keys();
        w.id = entry.value(QStringLiteral("id")).toULongLong();
        w.pid = entry.value(QStringLiteral("pid")).toInt();
        w.wmClass = entry.value(QStringLiteral("wm-class")).toString();
        w.wmClassInstance = entry.value(QStringLiteral("wm-class-instance")).toString();
        w.appId = entry.value(QStringLiteral("app-id")).toString();
        w.title = entry.value(QStringLiteral("title")).toString();
        w.frame = rectOf(entry.value(QStringLiteral("frame")));
        w.monitor = entry.value(QStringLiteral("monitor")).toInt();
        w.maximizedHorizontally = entry.value(QStringLiteral("maximized-horizontally")).toBool();
        w.maximizedVertically = entry.value(QStringLiteral("maximized-vertically")).toBool();
        w.fullscreen = entry.value(QStringLiteral("fullscreen")).toBool();
        w.minimized = entry.value(QStringLiteral("minimized")).toBool();
        w.workspace = entry.value(QStringLiteral("workspace")).toInt();
        w.onAllWorkspaces = entry.value(QStringLiteral("on-all-workspaces")).toBool();
        w.clientType = entry.value(QStringLiteral("client-type")).toString();
        w.focused = entry.value(QStringLiteral("focused")).toBool();
        windows.append(w);
    }
    list.endArray();
    return windows;
}

quint64 ShellClient::focusedWindow() {
    const QDBusMessage reply = call(QStringLiteral("GetFocusedWindow"));
    return m_ok ? reply.arguments().constFirst().toULongLong() : 0;
}

QList<ShellMonitor> ShellClient::monitors() {
    const QDBusMessage reply = call(QStringLiteral("GetMonitors"));
    QList<ShellMonitor> monitors;
    if (!m_ok)
        return monitors;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        ShellMonitor m;
        // Nine ints lie between the connector and the scale: geometry in 0 to 3, work area in 4 to
        // 7, the primary flag in 8. A monitor at (1440, 0) of 1920×1080 starts 1440, 0, 1920,
        // 1080.
        qint32 v[9] = {};
        list.beginStructure();
        list >> m.connector;
        for (qint32& value : v)
            list >> value;
        list >> m.scale;
        list.endStructure();
        m.geometry = QRect(v[0], v[1], v[2], v[3]);
        m.workArea = QRect(v[4], v[5], v[6], v[7]);
        m.primary = v[8] != 0;
        monitors.append(m);
    }
    list.endArray();
    return monitors;
}

// Returns the extension's result codes in the order they come, without checking that there is one
// for each request.
QList<int> ShellClient::applyFrames(const QList<FrameRequest>& requests) {
    const QDBusMessage reply = call(QStringLiteral("ApplyFrames"), {QVariant::fromValue(requests)});
    QList<int> results;
    if (!m_ok)
        return results;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        qint32 result = 0;
        list >> result;
        results.append(result);
    }
    list.endArray();
    return results;
}

ShellSignals::ShellSignals(QDBusConnection bus) {
    for (const char* name : {"WindowOpened", "WindowClosed", "WindowChanged", "FocusChanged",
                             "MonitorsChanged", "WorkAreasChanged", "WindowUpdated", "StackingChanged"}) {
        // One slot serves signals of differing arguments because it takes the raw message. The &=
        // keeps connecting after a failure, yet a single failure leaves isConnected() false.
        m_connected &=
            bus.connect(service, path, interface, QLatin1String(name), this, SLOT(received(QDBusMessage)));
    }
}

// Sorts by what the first argument holds: a window map, a list of ids, or a plain id. A signal
// without arguments is still recorded, with id 0.
void ShellSignals::received(const QDBusMessage& message) {
    Entry entry{message.member(), 0, {}, {}};
    const QVariant first = message.arguments().value(0);
    if (entry.name == QStringLiteral("WindowUpdated") && first.canConvert<QDBusArgument>()) {
        QVariantMap window;
        first.value<QDBusArgument>() >> window;
        entry.id = window.value(QStringLiteral("id")).toULongLong();
        entry.frame = rectOf(window.value(QStringLiteral("frame")));
    } else if (entry.name == QStringLiteral("StackingChanged")) {
        // The list is taken either way it can come, still marshalled or already unpacked. entry.id
        // stays 0 here, so a search for a given window id does not find this signal.
        if (first.canConvert<QDBusArgument>())
            first.value<QDBusArgument>() >> entry.ids;
        else
            entry.ids = first.value<QList<quint64>>();
    } else if (first.isValid()) {
        entry.id = first.toULongLong();
    }
    m_entries.append(entry);
}

bool ShellSignals::has(const QString& name, quint64 id) const {
    return count(name, id) > 0;
}

// An id of 0 matches any entry of that name, and count() follows the same rule.
qsizetype ShellSignals::indexOf(const QString& name, quint64 id) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name && (id == 0 || m_entries[i].id == id))
            return i;
    return -1;
}

int ShellSignals::count(const QString& name, quint64 id) const {
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [&](const Entry& e) { return e.name == name && (id == 0 || e.id == id); }));
}

} // namespace quillamore::gnome
