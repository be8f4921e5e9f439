/*
 * Reads the monitors, their names, ids and work areas from the X server and returns them as
 * screens in y-up coordinates. screens() chooses between a kept list and a fresh one, and read()
 * builds the fresh one in three rounds, sending the requests of a round before waiting for their
 * replies. A successful read() that finds monitors also replaces the two id maps, from which
 * displayUuid() and formerIds() answer. Those maps are guarded by m_mutex; the kept list has no
 * lock, because it is touched only on the watcher's thread.
 */
#include "platform/x11/X11Screens.h"

#include "platform/Edid.h"
#include "platform/x11/X11EventWatcher.h"

#include <QThread>

namespace quillamore {

namespace {

// Requests under way for one output. A default-built value has no valid request and stands for a
// monitor without outputs.
struct OutputFacts {
    x11::Pending info;
    x11::Pending edid;
};

OutputFacts requestOutput(x11::Connection& c, xcb_randr_output_t output) {
    OutputFacts facts;
    facts.info = c.pending(xcb_randr_get_output_info(c.raw(), output, XCB_CURRENT_TIME));
    // Without the atom, edid stays invalid and takeOutput() identifies the output by its connector
    // alone. The length 128 counts 4-byte units, so up to 512 bytes come back.
    if (c.atom(x11::Atom::EDID) != XCB_ATOM_NONE)
        facts.edid = c.pending(xcb_randr_get_output_property(c.raw(), output, c.atom(x11::Atom::EDID),
                                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 128, 0, 0));
    return facts;
}

// Empty when the output could not be read in full. An error reply to the EDID request still gives
// an identity, with edid unset.
std::optional<DisplaySource> takeOutput(OutputFacts& facts, x11::Deadline deadline) {
    auto info = facts.info.take<xcb_randr_get_output_info_reply_t>(deadline);
    if (!info)
        return std::nullopt;
    DisplaySource identity;
    identity.connector =
        QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                          xcb_randr_get_output_info_name_length(info.get()));
    if (facts.edid.isValid()) {
        auto edid = facts.edid.take<xcb_randr_get_output_property_reply_t>(deadline);
        // without its EDID the output would get another id
        if (edid.status == x11::ReplyStatus::timedOut || edid.status == x11::ReplyStatus::noConnection)
            return std::nullopt;
        // Only a property made of single bytes is parsed.
        if (edid && edid->format == 8) {
            const auto* data = xcb_randr_get_output_property_data(edid.get());
            const int length = xcb_randr_get_output_property_data_length(edid.get());
            identity.edid = parseEdid(QByteArray(reinterpret_cast<const char*>(data), length));
        }
    }
    return identity;
}

} // namespace

X11Screens::X11Screens(x11::ConnectionPool& pool)
    : m_pool(pool) {}

Rect X11Screens::toScreenSpace(const x11::PixelRect& r, const x11::PixelRect& primary) {
    // The qualified name reaches the free function; unqualified, this member would call itself
    // without end.
    return quillamore::toScreenSpace(r, primary);
}

std::optional<QList<Screen>> X11Screens::screens() {
    // Idle costs nothing: what the watcher saw no event about has not changed.
    if (!m_watcher || !m_watcher->isRunning() || QThread::currentThread() != m_watcher->thread())
        return read();
    // Events already sent must be counted before the counter is read, or a list that has gone
    // stale would still match it.
    m_watcher->takeEvents();
    // Taken before read(), so an event handled later makes the next call read again: a list kept
    // at 7 no longer matches once the counter is 8.
    const quint64 generation = m_watcher->screensGeneration();
    if (m_kept && m_keptGeneration == generation)
        return m_kept;
    std::optional<QList<Screen>> fresh = read();
    // A failed read leaves the old list and its number alone, so the next call tries again.
    if (fresh) {
        m_kept = fresh;
        m_keptGeneration = generation;
    }
    return fresh;
}

// Any reply that does not come in time fails the whole list: a monitor, panel or id left out would look
// like a change of displays.
std::optional<QList<Screen>> X11Screens::read() {
    x11::Connection& c = m_pool.connection();
    if (!c.isUp())
        return std::nullopt;
    // One deadline for all three rounds: slow replies share m_timeout instead of each getting its
    // own.
    const x11::Deadline deadline = x11::deadlineAfter(m_timeout);

    x11::Pending monitorsRequest = x11::requestMonitors(c);
    x11::Pending rootRequest = c.pending(xcb_get_geometry(c.raw(), c.root()));
    x11::Pending clientsRequest = x11::requestClientList(c);
    const auto monitors = x11::takeMonitors(monitorsRequest, deadline);
    auto rootGeometry = rootRequest.take<xcb_get_geometry_reply_t>(deadline);
    const auto clients = x11::takeWindowList(clientsRequest, deadline);
    if (!monitors || !rootGeometry || !clients)
        return std::nullopt;
    // No monitors is a valid answer, unlike nullopt. The id maps keep what the previous list put
    // there.
    if (monitors->empty())
        return QList<Screen>{};
    const int rootWidth = rootGeometry->width;
    const int rootHeight = rootGeometry->height;

    // Second round: every monitor's output and every client's type, together.
    std::vector<OutputFacts> outputs;
    // One entry per monitor, even without outputs, so that outputs, identities and monitors share
    // an index.
    for (const auto& monitor : *monitors)
        outputs.push_back(monitor.outputs.empty() ? OutputFacts{}
                                                  : requestOutput(c, monitor.outputs.front()));
    std::vector<x11::WindowInfo> windows;
    for (xcb_window_t w : *clients)
        windows.push_back(x11::WindowInfo::of(w));
    std::vector<x11::Pending> typeRequests;
    for (const auto& w : windows)
        typeRequests.push_back(
            c.getProperty(w.window, c.atom(x11::Atom::_NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM, 64));

    std::vector<std::optional<DisplaySource>> identities;
    for (auto& facts : outputs) {
        if (!facts.info.isValid()) {
            identities.emplace_back();
            continue;
        }
        auto identity = takeOutput(facts, deadline);
        if (!identity)
            return std::nullopt;
        identities.push_back(std::move(identity));
    }

    // Third round: the struts of the docks.
    const xcb_atom_t dock = c.atom(x11::Atom::_NET_WM_WINDOW_TYPE_DOCK);
    // Both forms are requested together, so falling back to the plain one costs no further round
    // trip.
    std::vector<std::pair<x11::Pending, x11::Pending>> strutRequests;
    for (size_t i = 0; i < windows.size(); ++i) {
        auto reply = typeRequests[i].take<xcb_get_property_reply_t>(deadline);
        if (reply.status == x11::ReplyStatus::timedOut || reply.status == x11::ReplyStatus::noConnection)
            return std::nullopt; // an error is a window that went away, and no panel
        const auto types = x11::cardinals(reply.get());
        if (std::find(types.begin(), types.end(), dock) == types.end())
            continue;
        strutRequests.emplace_back(
            c.getProperty(windows[i].window, c.atom(x11::Atom::_NET_WM_STRUT_PARTIAL), XCB_ATOM_CARDINAL, 12),
            c.getProperty(windows[i].window, c.atom(x11::Atom::_NET_WM_STRUT), XCB_ATOM_CARDINAL, 4));
    }
    std::vector<x11::Strut> struts;
    for (auto& [partialRequest, plainRequest] : strutRequests) {
        auto partial = partialRequest.take<xcb_get_property_reply_t>(deadline);
        auto plain = plainRequest.take<xcb_get_property_reply_t>(deadline);
        for (const auto status : {partial.status, plain.status}) {
            if (status == x11::ReplyStatus::timedOut || status == x11::ReplyStatus::noConnection)
                return std::nullopt;
        }
        // The partial strut wins; the plain one counts only when the partial gives nothing.
        if (auto s = x11::Strut::fromPartial(x11::cardinals(partial.get())))
            struts.push_back(*s);
        else if (auto p = x11::Strut::fromPlain(x11::cardinals(plain.get()), rootWidth, rootHeight))
            struts.push_back(*p);
    }

    // Twins are told apart among the monitors connected together, so all ids come from one call.
    QList<DisplaySource> named;
    // The loop below must skip the same monitors when it steps nextId. If the second of three
    // monitors has no output, ids holds two entries and the third monitor takes ids[1].
    for (const auto& identity : identities)
        if (identity && !identity->connector.isEmpty())
            named.append(*identity);
    const QStringList ids = displayIds(named);
    QHash<QString, QString> formers = quillamore::formerIds(named);

    const x11::PixelRect primary = monitors->front().rect;
    std::map<quint32, QString> uuids;
    QList<Screen> result;
    qsizetype nextId = 0;
    for (size_t i = 0; i < monitors->size(); ++i) {
        const auto& monitor = (*monitors)[i];
        Screen screen;
        if (!monitor.outputs.empty())
            screen.screenNumber = QVariant::fromValue(quint32(monitor.outputs.front()));
        if (const auto& identity = identities[i]) {
            // An identity exists only where an output was requested, so outputs is not empty here.
            if (!identity->connector.isEmpty())
                uuids[monitor.outputs.front()] = ids[nextId++];
            screen.localizedName = identity->edid && !identity->edid->monitorName.isEmpty()
                                       ? identity->edid->monitorName
                                       : identity->connector;
        }
        screen.frame = toScreenSpace(monitor.rect, primary);
        // Struts are cut off in root pixels first; only the result is turned into screen space.
        screen.visibleFrame =
            toScreenSpace(x11::workArea(monitor.rect, struts, rootWidth, rootHeight), primary);
        result.append(screen);
    }
    // Locked only for the swap, after all waiting on the server is over.
    std::lock_guard lock(m_mutex);
    m_uuids = std::move(uuids);
    m_formerIds = std::move(formers);
    return result;
}

std::optional<QString> X11Screens::displayUuid(quint32 displayNumber) {
    // The lock ends with each lookup, since read() takes the same mutex and would deadlock if it
    // were still held.
    const auto known = [&]() -> std::optional<QString> {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_uuids.find(displayNumber); it != m_uuids.end())
            return it->second;
        return std::nullopt;
    };
    if (auto id = known())
        return id;
    // an output the last list did not name: its id depends on the monitors beside it, so all of them
    if (displayNumber == 0 || !read())
        return std::nullopt;
    // Still empty when the fresh list does not name the output either.
    return known();
}

// Returns a copy made under the lock, as a read() on another thread may replace the map.
QHash<QString, QString> X11Screens::formerIds() {
    std::lock_guard lock(m_mutex);
    return m_formerIds;
}

} // namespace quillamore
