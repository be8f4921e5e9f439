#include "platform/gnome/GnomeAccessibility.h"

#include "platform/gnome/ExtensionCopy.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <thread>

namespace quillamore {

namespace {

using Clock = std::chrono::steady_clock;
using gnome::Answer;
using gnome::ShellWindow;

// One scan asks for every application's windows in a row: one list serves them all.
constexpr std::chrono::milliseconds listLife{250};
// The per-window reads of a scan answer from the list it read.
constexpr std::chrono::milliseconds snapshotLife{1000};
constexpr quint64 windowLifetime = 1; // mutter never gives a window id twice in a session

ax::Reply success(ax::AnyValue value) {
    return ax::Reply{ax::Error::success, std::move(value)};
}

ax::Reply failure(ax::Error error) {
    return ax::Reply{error, std::monostate{}};
}

bool finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

const ShellWindow* find(const QList<ShellWindow>& windows, qint64 id) {
    for (const ShellWindow& w : windows)
        if (qint64(w.id) == id)
            return &w;
    return nullptr;
}

} // namespace

GnomeAccessibility::GnomeAccessibility(gnome::ShellBus bus)
    : m_bus(std::move(bus)) {}

int GnomeAccessibility::timeoutMs(const Element& element) const {
    std::lock_guard lock(m_mutex);
    double seconds = m_globalTimeout;
    if (const auto it = m_timeouts.find(std::this_thread::get_id()); it != m_timeouts.end()) {
        if (const auto t = it->second.constFind(element); t != it->second.cend())
            seconds = *t;
    }
    return std::max(1, int(std::lround(seconds * 1000)));
}

void GnomeAccessibility::setGlobalMessagingTimeout(float seconds) {
    std::lock_guard lock(m_mutex);
    m_globalTimeout = seconds > 0 ? seconds : 0.35;
}

void GnomeAccessibility::setMessagingTimeout(const Element& element, float seconds) {
    std::lock_guard lock(m_mutex);
    // element timeouts are the setting thread's own, as on X11
    auto& timeouts = m_timeouts[std::this_thread::get_id()];
    if (seconds > 0)
        timeouts.insert(element, seconds);
    else
        timeouts.remove(element);
}

Trust GnomeAccessibility::isProcessTrusted() {
    const auto ask = [this]() -> std::optional<bool> {
        const Answer answer = m_bus.callShell(QStringLiteral("GetVersion"), timeoutMs({}));
        if (answer.kind == Answer::Kind::absent)
            return false;
        if (!answer.ok())
            return std::nullopt; // a busy Shell says nothing about the extension
        // from version 2 on it sends every window's reading with its change
        m_keepsCurrent = !answer.values.isEmpty() && answer.values.constFirst().toUInt() >= 2;
        return true;
    };
    std::optional<bool> answer = ask();
    std::optional<bool> before;
    {
        std::lock_guard lock(m_mutex);
        before = m_trusted;
    }
    // Access falls only on a second look: the first may have raced the extension being enabled again.
    if (answer == false && before != false)
        answer = ask();
    if (!answer)
        return Trust::unknown;
    std::lock_guard lock(m_mutex);
    m_trusted = answer;
    return *answer ? Trust::trusted : Trust::untrusted;
}

ExtensionStatus GnomeAccessibility::extensionStatus() {
    const QString shell = QStringLiteral("org.gnome.Shell");
    const QString path = QStringLiteral("/org/gnome/Shell");
    const QString extensions = QStringLiteral("org.gnome.Shell.Extensions");
    QDBusMessage info =
        QDBusMessage::createMethodCall(shell, path, extensions, QStringLiteral("GetExtensionInfo"));
    info << gnome::extensionUuid;
    QDBusMessage version = QDBusMessage::createMethodCall(
        shell, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    version << extensions << QStringLiteral("ShellVersion");
    const int timeout = timeoutMs({});
    const QDBusMessage infoAnswer = m_bus.connection().call(info, QDBus::Block, timeout);
    const QDBusMessage versionAnswer = m_bus.connection().call(version, QDBus::Block, timeout);
    if (infoAnswer.type() != QDBusMessage::ReplyMessage || infoAnswer.arguments().isEmpty())
        return {};
    QString shellVersion;
    if (versionAnswer.type() == QDBusMessage::ReplyMessage && !versionAnswer.arguments().isEmpty())
        shellVersion = gnome::plainValue(versionAnswer.arguments().constFirst()).toString();
    return gnome::extensionStatus(gnome::plainValue(infoAnswer.arguments().constFirst()), shellVersion);
}

void GnomeAccessibility::requestTrust() {
    // The extension is the permission: ask the Shell to enable it, should it be installed and off. The
    // Shell answers before the extension has taken its name on the bus, so the check that follows a
    // click would still find it missing and explain what to do: wait a moment for the name.
    QDBusMessage enable = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("EnableExtension"));
    enable << gnome::extensionUuid;
    const QDBusMessage answer = m_bus.connection().call(enable, QDBus::Block, 2000);
    // as GLib reads them for the Shell
    const auto searchedFolders = [] {
        const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QString systemData = qEnvironmentVariable("XDG_DATA_DIRS");
        if (systemData.isEmpty())
            systemData = QStringLiteral("/usr/local/share:/usr/share");
        return userData.isEmpty()
                   ? QStringList{}
                   : gnome::extensionFolders(userData, systemData.split(u':', Qt::SkipEmptyParts));
    };
    // Made for another GNOME Shell (one upgraded since the installation): the form made for this one goes
    // into the user's folder, which the Shell reads first, at its next start.
    if (const ExtensionStatus status = extensionStatus(); status.state == ExtensionStatus::State::outOfDate) {
        const QString forms = gnome::installedForms(QCoreApplication::applicationDirPath());
        const QString form = gnome::formForShell(forms, status.shellVersion);
        const QStringList searched = searchedFolders();
        if (form.isEmpty() || searched.isEmpty())
            return;
        gnome::copyFormForShell(form, forms, searched.constFirst());
        return;
    }
    // false: the Shell knows no such extension, or could not enable it
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().value(0).toBool() != true) {
        // An installation in a folder the Shell does not search: the user's folder gets a copy, which
        // the Shell reads when it next starts. Nothing else is ever copied or run.
        const QStringList searched = searchedFolders();
        if (answer.type() == QDBusMessage::ReplyMessage && !searched.isEmpty()) {
            gnome::copyExtensionForShell(gnome::installedExtension(QCoreApplication::applicationDirPath()),
                                         searched, searched.constFirst());
        }
        return;
    }
    QDBusConnectionInterface* names = m_bus.connection().interface();
    if (!names)
        return;
    const auto until = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < until) {
        const QDBusReply<bool> owned = names->isServiceRegistered(gnome::shellService);
        if (owned.isValid() && owned.value())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Element GnomeAccessibility::applicationElement(qint32 pid) {
    return Element{Element::Kind::application, pid, 0};
}

Element GnomeAccessibility::windowElement(quint64 id) const {
    return Element{Element::Kind::window, qint64(id), windowLifetime};
}

std::optional<GnomeAccessibility::Snapshot> GnomeAccessibility::snapshot(const Element& asking,
                                                                         std::chrono::milliseconds life) {
    const quint64 generation = m_generation;
    quint64 invalidations = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_snapshot && (m_snapshot->live || (m_snapshot->generation == generation &&
                                                Clock::now() - m_snapshot->fetched < life)))
            return m_snapshot;
        if (m_fetching++ == 0)
            m_replay.clear();
        invalidations = m_invalidations;
    }
    const auto fetched = [&]() -> std::optional<Snapshot> {
        const int timeout = timeoutMs(asking);
        const Answer list = m_bus.callShell(QStringLiteral("GetWindows"), timeout);
        if (!list.ok() || list.values.isEmpty())
            return std::nullopt;
        auto listed = gnome::shellWindows(list.values.constFirst());
        if (!listed)
            return std::nullopt;
        // every position is relative to the primary's top-left corner: a change of monitors moves them all
        const Answer monitorsAnswer = m_bus.callShell(QStringLiteral("GetMonitors"), timeout);
        if (!monitorsAnswer.ok() || monitorsAnswer.values.isEmpty())
            return std::nullopt;
        const auto monitors = gnome::shellMonitors(monitorsAnswer.values.constFirst());
        if (!monitors)
            return std::nullopt;
        Snapshot fresh;
        fresh.windows = std::move(*listed);
        for (const gnome::ShellMonitor& m : *monitors) {
            if (m.primary || !fresh.primary)
                fresh.primary = m.geometry;
            if (m.primary)
                break;
        }
        return fresh;
    }();
    std::lock_guard lock(m_mutex);
    const bool alone = --m_fetching == 0;
    if (!fetched) {
        if (alone)
            m_replay.clear();
        return std::nullopt;
    }
    Snapshot fresh = *fetched;
    fresh.fetched = Clock::now();
    fresh.generation = generation;
    // Each signal carries a window's whole reading at the time it went out, in the order they went out:
    // those heard during the read, applied on top of its answer, leave every window as it is now.
    fresh.live = m_keepsCurrent && invalidations == m_invalidations;
    if (fresh.live)
        for (const Update& u : std::as_const(m_replay))
            applyUpdate(fresh, u);
    if (alone)
        m_replay.clear();
    m_snapshot = fresh;
    return fresh;
}

std::optional<quint64> GnomeAccessibility::windowsGeneration() {
    if (!m_keepsCurrent)
        return std::nullopt;
    return m_generation;
}

void GnomeAccessibility::invalidate() {
    std::lock_guard lock(m_mutex);
    ++m_invalidations;
    if (m_snapshot)
        m_snapshot->live = false;
    ++m_generation;
}

void GnomeAccessibility::extensionChanged() {
    m_keepsCurrent = false;
    invalidate();
}

void GnomeAccessibility::windowUpdated(const ShellWindow& window) {
    told(Update{Update::Kind::window, window, window.id, {}});
}

void GnomeAccessibility::windowClosed(quint64 id) {
    told(Update{Update::Kind::closed, {}, id, {}});
}

void GnomeAccessibility::focusChanged(quint64 id) {
    told(Update{Update::Kind::focus, {}, id, {}});
}

void GnomeAccessibility::stackingChanged(const QList<quint64>& ids) {
    told(Update{Update::Kind::stacking, {}, 0, ids});
}

void GnomeAccessibility::told(Update update) {
    std::lock_guard lock(m_mutex);
    if (m_snapshot && m_snapshot->live)
        applyUpdate(*m_snapshot, update);
    if (m_fetching > 0)
        m_replay.append(std::move(update));
    ++m_generation;
}

void GnomeAccessibility::applyUpdate(Snapshot& snapshot, const Update& update) {
    QList<ShellWindow>& windows = snapshot.windows;
    const auto at = [&](quint64 id) {
        return std::find_if(windows.begin(), windows.end(),
                            [id](const ShellWindow& w) { return w.id == id; });
    };
    switch (update.kind) {
    case Update::Kind::window: {
        ShellWindow window = update.window;
        if (const auto it = at(window.id); it != windows.end()) {
            // the focus is told by its own signal, which may have come after this reading went out
            window.focused = it->focused;
            *it = window;
        } else {
            // opened: mutter puts a new window on top
            windows.append(window);
        }
        break;
    }
    case Update::Kind::closed:
        if (const auto it = at(update.id); it != windows.end())
            windows.erase(it);
        break;
    case Update::Kind::focus:
        for (ShellWindow& w : windows)
            w.focused = w.id == update.id;
        break;
    case Update::Kind::stacking: {
        QList<ShellWindow> ordered;
        ordered.reserve(windows.size());
        for (quint64 id : update.ids)
            if (const auto it = at(id); it != windows.end())
                ordered.append(*it);
        // one the order does not name yet (its reading came first) stays on top
        for (const ShellWindow& w : std::as_const(windows))
            if (!update.ids.contains(w.id))
                ordered.append(w);
        windows = std::move(ordered);
        break;
    }
    }
}

std::optional<QList<ShellWindow>> GnomeAccessibility::windows(bool fresh) {
    const auto s = snapshot({}, fresh ? std::chrono::milliseconds(0) : listLife);
    if (!s)
        return std::nullopt;
    return s->windows;
}

ax::Reply GnomeAccessibility::copyAttribute(const Element& element, const QString& attribute) {
    switch (element.kind) {
    case Element::Kind::application:
        if (attribute == ax::windows)
            return windowsOf(element);
        if (attribute == ax::focusedWindow)
            return focusedWindowOf(element);
        return failure(ax::Error::attributeUnsupported);
    case Element::Kind::window:
        return windowAttribute(element, attribute);
    case Element::Kind::none:
        break;
    }
    return failure(ax::Error::illegalArgument);
}

ax::Reply GnomeAccessibility::windowsOf(const Element& app) {
    const auto s = snapshot(app, listLife);
    if (!s)
        return failure(ax::Error::cannotComplete);
    QList<Element> members;
    for (const ShellWindow& w : s->windows)
        if (w.processKey() == app.key)
            members.append(windowElement(w.id));
    return success(members);
}

ax::Reply GnomeAccessibility::focusedWindowOf(const Element& app) {
    {
        // a list kept current has the focus from its signal
        std::lock_guard lock(m_mutex);
        if (m_snapshot && m_snapshot->live) {
            for (const ShellWindow& w : std::as_const(m_snapshot->windows))
                if (w.focused && w.processKey() == app.key)
                    return success(windowElement(w.id));
            return failure(ax::Error::noValue);
        }
    }
    const Answer focused = m_bus.callShell(QStringLiteral("GetFocusedWindow"), timeoutMs(app));
    if (!focused.ok() || focused.values.isEmpty())
        return failure(ax::Error::cannotComplete);
    bool ok = false;
    const quint64 id = focused.values.constFirst().toULongLong(&ok);
    if (!ok)
        return failure(ax::Error::cannotComplete);
    if (id == 0)
        return failure(ax::Error::noValue);
    // whose it is: from a list read after the answer, so a window opened meanwhile is in it
    const auto s = snapshot(app, std::chrono::milliseconds(0));
    if (!s)
        return failure(ax::Error::cannotComplete);
    const ShellWindow* w = find(s->windows, qint64(id));
    if (!w || w->processKey() != app.key)
        return failure(ax::Error::noValue);
    return success(windowElement(w->id));
}

ax::Reply GnomeAccessibility::windowAttribute(const Element& window, const QString& attribute) {
    const bool known = attribute == ax::subrole || attribute == ax::windowState ||
                       attribute == ax::identifier || attribute == ax::title || attribute == ax::position ||
                       attribute == ax::size;
    if (!known)
        return failure(ax::Error::attributeUnsupported);
    if (window.lifetime != windowLifetime)
        return failure(ax::Error::invalidElement);
    auto s = snapshot(window, snapshotLife);
    if (!s)
        return failure(ax::Error::cannotComplete);
    const ShellWindow* w = find(s->windows, window.key);
    if (!w) {
        // a window the held list does not name may have opened since: only a fresh list tells
        s = snapshot(window, std::chrono::milliseconds(0));
        if (!s)
            return failure(ax::Error::cannotComplete);
        w = find(s->windows, window.key);
        if (!w)
            return failure(ax::Error::invalidElement);
    }
    // the extension lists only the windows a user places: normal ones, and dialogs of no other window
    if (attribute == ax::subrole)
        return success(ax::standardWindow);
    if (attribute == ax::windowState)
        return success(w->state);
    if (attribute == ax::identifier)
        return failure(ax::Error::noValue);
    if (attribute == ax::title)
        return success(w->title);
    if (attribute == ax::size)
        return success(ax::Value{ax::Size{double(w->frame.width), double(w->frame.height)}});
    if (!s->primary)
        return failure(ax::Error::cannotComplete);
    return success(
        ax::Value{ax::Point{double(w->frame.x - s->primary->x), double(w->frame.y - s->primary->y)}});
}

ax::Error GnomeAccessibility::setAttribute(const Element& element, const QString& attribute,
                                           const ax::Value& value) {
    if (element.kind != Element::Kind::window)
        return ax::Error::illegalArgument;
    if (attribute != ax::position && attribute != ax::size)
        return ax::Error::attributeUnsupported;
    const auto s = snapshot(element, std::chrono::milliseconds(0));
    if (!s || !s->primary)
        return ax::Error::cannotComplete;
    const ShellWindow* w = find(s->windows, element.key);
    if (!w || element.lifetime != windowLifetime)
        return ax::Error::invalidElement;
    const Rect frame{double(w->frame.x - s->primary->x), double(w->frame.y - s->primary->y),
                     double(w->frame.width), double(w->frame.height)};
    const std::optional<Rect> moved = frameWithAttribute(frame, attribute, value);
    if (!moved)
        return ax::Error::illegalArgument;
    return apply({FrameRequest{element, *moved, std::nullopt}}, {std::nullopt}).constFirst();
}

ax::Error GnomeAccessibility::setWindowState(const Element& window, const WindowState& state) {
    if (window.kind != Element::Kind::window)
        return ax::Error::illegalArgument;
    const auto s = snapshot(window, std::chrono::milliseconds(0));
    if (!s || !s->primary)
        return ax::Error::cannotComplete;
    const ShellWindow* w = find(s->windows, window.key);
    if (!w || window.lifetime != windowLifetime)
        return ax::Error::invalidElement;
    const Rect frame{double(w->frame.x - s->primary->x), double(w->frame.y - s->primary->y),
                     double(w->frame.width), double(w->frame.height)};
    return apply({FrameRequest{window, frame, state}}, {gnome::frameStateKeys(state)}).constFirst();
}

QList<ax::Error> GnomeAccessibility::setFrames(const QList<FrameRequest>& requests) {
    QList<std::optional<QVariantMap>> states;
    states.reserve(requests.size());
    for (const FrameRequest& r : requests)
        states.append(gnome::frameStateKeys(r.state));
    return apply(requests, states);
}

QList<ax::Error> GnomeAccessibility::apply(const QList<FrameRequest>& requests,
                                           const QList<std::optional<QVariantMap>>& states) {
    QList<ax::Error> answers(requests.size(), ax::Error::success);
    const auto s = snapshot({}, listLife);
    if (!s || !s->primary) {
        answers.fill(ax::Error::cannotComplete);
        return answers;
    }
    QList<gnome::WireFrame> wire;
    QList<qsizetype> requestOf;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const FrameRequest& r = requests[i];
        if (r.window.kind != Element::Kind::window || !finite(r.frame) || r.frame.width < 1 ||
            r.frame.height < 1) {
            answers[i] = ax::Error::illegalArgument;
            continue;
        }
        if (r.window.lifetime != windowLifetime) {
            answers[i] = ax::Error::invalidElement;
            continue;
        }
        // the global top-left space is the stage less the primary's origin
        gnome::WireFrame frame;
        frame.id = quint64(r.window.key);
        frame.x = int(std::lround(r.frame.x)) + s->primary->x;
        frame.y = int(std::lround(r.frame.y)) + s->primary->y;
        frame.width = int(std::lround(r.frame.width));
        frame.height = int(std::lround(r.frame.height));
        frame.state = states.value(i).value_or(QVariantMap{});
        wire.append(frame);
        requestOf.append(i);
    }
    if (wire.isEmpty())
        return answers;
    const Answer applied = m_bus.applyFrames(wire, std::max(1, int(std::lround(m_applyTimeout * 1000))));
    const QVariantList codes =
        applied.ok() && !applied.values.isEmpty() ? applied.values.constFirst().toList() : QVariantList{};
    QList<gnome::WireFrame> moved;
    for (qsizetype k = 0; k < requestOf.size(); ++k) {
        ax::Error& answer = answers[requestOf[k]];
        bool ok = false;
        const int code = k < codes.size() ? codes[k].toInt(&ok) : -1;
        answer = applied.ok() && ok && codes.size() == wire.size() ? gnome::frameAnswer(code)
                                                                   : ax::Error::cannotComplete;
        if (answer == ax::Error::success)
            moved.append(wire[k]);
    }
    awaitFrames(moved);
    return answers;
}

void GnomeAccessibility::awaitFrames(QList<gnome::WireFrame> moved) {
    // A Wayland window takes its new frame only once its client has drawn it: wait, bounded, for the
    // frames to show, so the read that follows sees the truth.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(m_settleTimeout));
    while (!moved.isEmpty() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        invalidate();
        const auto s = snapshot({}, std::chrono::milliseconds(0));
        if (!s)
            break;
        moved.removeIf([&](const gnome::WireFrame& f) {
            const ShellWindow* w = find(s->windows, qint64(f.id));
            return !w || gnome::frameShows(*w, {f.x, f.y, f.width, f.height}, f.state);
        });
    }
    invalidate();
}

} // namespace quillamore
