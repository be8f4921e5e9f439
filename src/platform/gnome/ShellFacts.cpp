/*
 * Turns the plain values of bus replies into typed windows, monitors and identities, and back into
 * the state keys of a frame request. Small readers at the top refuse a value of the wrong type,
 * and for window and monitor lists that refusal travels up until the whole reply has no value.
 * Monitors come from shellMonitors or, without the extension, from logicalMonitors; screenList
 * then joins them by connector with the result of monitorIdentities. No state is kept between
 * calls, and the only access outside the arguments is the reading of an EDID file.
 */
#include "platform/gnome/ShellFacts.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quillamore::gnome {

namespace {

// Numbers come as the bus typed them, or as a recording wrote them down (a double for every number).
std::optional<qint64> integer(const QVariant& v) {
    // The type is tested before converting, because QVariant would also make numbers of strings
    // and booleans. Those end in the default case without a value.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
        return v.toLongLong();
    case QMetaType::ULongLong:
        // A larger unsigned number would turn negative in the signed result, so it is refused.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The bound lies just under 2^53, up to which a double holds every whole number exactly.
        // So 3.0 gives 3, while 3.5, a NaN, an infinity and 1e16 give nothing.
        if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9.0e15)
            return std::nullopt;
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

// Refuses instead of truncating: 3000000000 passes integer() but has no value here.
std::optional<int> int32(const QVariant& v) {
    const auto i = integer(v);
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*i);
}

// Whole numbers are accepted too, so a scale written as 1 reads as 1.0.
std::optional<double> real(const QVariant& v) {
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    if (const auto i = integer(v))
        return double(*i);
    return std::nullopt;
}

// No conversion takes place: a number in the place of a string is a malformed field, where
// toString() would have hidden it.
std::optional<QString> text(const QVariant& v) {
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QVariantList> list(const QVariant& v) {
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return v.toList();
}

// (iiii): x, y, width, height; no negative size.
std::optional<PixelRect> rect(const QVariant& v) {
    // The position may be negative, as for a monitor left of the origin, and a size of zero
    // passes.
    const auto fields = list(v);
    if (!fields || fields->size() != 4)
        return std::nullopt;
    const auto x = int32(fields->at(0));
    const auto y = int32(fields->at(1));
    const auto w = int32(fields->at(2));
    const auto h = int32(fields->at(3));
    if (!x || !y || !w || !h || *w < 0 || *h < 0)
        return std::nullopt;
    return PixelRect{*x, *y, *w, *h};
}

// An optional key: its absence gives the fallback, a value of another type fails the entry.
template <typename T, typename Read> bool take(const QVariantMap& entry, const char* key, T& out, Read read) {
    // The fallback is whatever the caller put into out beforehand. It is written only after a
    // successful read, so both an absent key and a bad value leave it untouched.
    const auto it = entry.constFind(QLatin1String(key));
    if (it == entry.cend())
        return true;
    const auto value = read(*it);
    if (!value)
        return false;
    out = *value;
    return true;
}

std::optional<bool> boolean(const QVariant& v) {
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

// An EDID block as the bus gives it (ay) or as a recording lists its bytes.
QByteArray bytes(const QVariant& v) {
    // An empty result means there is no usable block. It comes from an absent key and from a list
    // with an element outside 0 to 255, which drops the bytes gathered before it.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    QByteArray out;
    if (const auto values = list(v)) {
        for (const QVariant& b : *values) {
            const auto i = integer(b);
            if (!i || *i < 0 || *i > 255)
                return {};
            out.append(char(*i));
        }
    }
    return out;
}

// These match a product or serial given as a hexadecimal number in place of a name. The digit
// count is exact: "0x1A2B" is a product code, while "0x1A2" is taken as a name.
const QRegularExpression productCode(QStringLiteral("^0x([0-9a-fA-F]{4})$"));
const QRegularExpression serialNumber(QStringLiteral("^0x([0-9a-fA-F]{8})$"));

// A vendor that is empty or "unknown" means the names tell nothing of the monitor, and source()
// then has only the connector to go by.
bool hasEdidNames(const MonitorIdentity& m) {
    return !m.vendor.isEmpty() && m.vendor != QStringLiteral("unknown");
}

} // namespace

// The remainder lies between 0 and 2147483646, so the key lies between -1 and -2147483647: it fits
// 32 bits, is never 0 and never meets a real process. Id 5 gives -6, and id 2147483650 leaves 3
// and gives -4.
qint64 ShellWindow::processKey() const {
    if (pid > 0)
        return pid;
    // as on X11, a window without a process is an application of its own, under a negative key; one that
    // a process identifier (32 bits) can carry, as mutter's ids outgrow it
    return -qint64(id % 0x7fffffffULL) - 1;
}

// The window class comes first, the app id only when the class is empty. GnomeWorkspace looks up
// desktop entries by this string, so changing the preference changes which names and paths are
// found.
std::optional<QString> ShellWindow::bundleIdentifier() const {
    if (!wmClass.isEmpty())
        return wmClass;
    if (!appId.isEmpty())
        return appId;
    return std::nullopt;
}

// Only the id and the frame are required. Any other key may be missing, but one that is present
// with the wrong type fails the whole window.
std::optional<ShellWindow> shellWindow(const QVariantMap& entry) {
    ShellWindow w;
    const auto id = integer(entry.value(QStringLiteral("id")));
    const auto frame = rect(entry.value(QStringLiteral("frame")));
    if (!id || *id <= 0 || !frame)
        return std::nullopt;
    w.id = quint64(*id);
    w.frame = *frame;
    // An entry without a workspace key keeps this -1 and so counts as sticky below.
    int workspace = -1;
    bool allWorkspaces = false;
    WindowState& s = w.state;
    // The chain stops at the first key that cannot be read. The window is half filled then, and is
    // dropped.
    const bool ok =
        take(entry, "pid", w.pid, int32) && take(entry, "wm-class", w.wmClass, text) &&
        take(entry, "wm-class-instance", w.wmClassInstance, text) && take(entry, "app-id", w.appId, text) &&
        take(entry, "title", w.title, text) && take(entry, "client-type", w.clientType, text) &&
        take(entry, "monitor", w.monitor, int32) &&
        take(entry, "maximized-horizontally", s.maximizedHorizontally, boolean) &&
        take(entry, "maximized-vertically", s.maximizedVertically, boolean) &&
        take(entry, "fullscreen", s.fullScreen, boolean) && take(entry, "minimized", s.minimized, boolean) &&
        take(entry, "workspace", workspace, int32) &&
        take(entry, "on-all-workspaces", allWorkspaces, boolean) &&
        take(entry, "focused", w.focused, boolean);
    if (!ok)
        return std::nullopt;
    // a window on every workspace answers -1 or the active one's index; either way it belongs to none
    s.sticky = allWorkspaces || workspace < 0;
    // A sticky window leaves the workspace unset, and frameStateKeys writes no workspace key for
    // it.
    if (!s.sticky)
        s.workspace = workspace;
    return w;
}

// The status keeps its initial state whenever the reply does not tell: when it is no map, has no
// numeric state, or has a number without a case below. An empty map is different, as it is a
// definite answer that the extension is not installed.
ExtensionStatus extensionStatus(const QVariant& info, const QString& shellVersion) {
    using State = ExtensionStatus::State;
    ExtensionStatus status;
    status.shellVersion = shellVersion;
    if (info.typeId() != QMetaType::QVariantMap)
        return status;
    const QVariantMap entry = info.toMap();
    if (entry.isEmpty()) {
        status.state = State::notInstalled;
        return status;
    }
    // Read as a real number because the Shell's dictionary carries the state as a double; an
    // integer is accepted as well.
    const auto state = real(entry.value(QStringLiteral("state")));
    if (!state)
        return status;
    // GNOME Shell's ExtensionState; 46 renamed ENABLED and DISABLED to ACTIVE and INACTIVE, same numbers
    switch (int(*state)) {
    case 1: // ENABLED, ACTIVE
    case 8: // ENABLING, ACTIVATING
        status.state = State::enabled;
        break;
    case 2: // DISABLED, INACTIVE
    case 6: // INITIALIZED: loaded, never enabled
    case 7: // DISABLING, DEACTIVATING
        status.state = State::disabled;
        break;
    case 3:
        status.state = State::error;
        status.error = entry.value(QStringLiteral("error")).toString();
        break;
    case 4:
        status.state = State::outOfDate;
        break;
    case 99: // UNINSTALLED
        status.state = State::notInstalled;
        break;
    default:
        break;
    }
    return status;
}

// All or nothing: one malformed entry fails the list, so a caller never takes a shortened list for
// windows that were closed. An empty list is a valid reply.
std::optional<QList<ShellWindow>> shellWindows(const QVariant& reply) {
    const auto entries = list(reply);
    if (!entries)
        return std::nullopt;
    QList<ShellWindow> windows;
    windows.reserve(entries->size());
    for (const QVariant& entry : *entries) {
        if (entry.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const auto window = shellWindow(entry.toMap());
        if (!window)
            return std::nullopt;
        windows.append(*window);
    }
    return windows;
}

// Reduces each window to its key, its class and its focus, and leaves the grouping to
// windowOwners. Windows without a process bring the negative keys of processKey, so they are never
// counted under a running process.
QList<RunningWindowOwner> runningApplications(const QList<ShellWindow>& windows) {
    QList<OwnedWindow> owned;
    owned.reserve(windows.size());
    for (const ShellWindow& w : windows)
        owned.append(OwnedWindow{w.processKey(), w.bundleIdentifier(), w.focused});
    return windowOwners(owned);
}

// Without a state the request is for a plain frame: maximized and fullscreen are cleared, as
// either would override the frame, and the minimized state and workspace are left out and so stay
// as they are.
QVariantMap frameStateKeys(const std::optional<WindowState>& state) {
    QVariantMap keys;
    if (!state) {
        keys.insert(QStringLiteral("maximized"), false);
        keys.insert(QStringLiteral("fullscreen"), false);
        return keys;
    }
    // the extension maximizes both axes or none; half a maximized state is kept as a maximized one
    keys.insert(QStringLiteral("maximized"), state->maximized());
    keys.insert(QStringLiteral("fullscreen"), state->fullScreen);
    keys.insert(QStringLiteral("minimized"), state->minimized);
    keys.insert(QStringLiteral("on-all-workspaces"), state->sticky);
    // A workspace index is sent only when it means something. A window on workspace 2 gives
    // on-all-workspaces false and workspace 2; a sticky one gives on-all-workspaces true and no
    // index.
    if (!state->sticky && state->workspace && *state->workspace >= 0)
        keys.insert(QStringLiteral("workspace"), *state->workspace);
    return keys;
}

// Tells whether a window already looks as a request wants it. Workspace keys are not compared.
// With maximized and fullscreen both requested false, a normal window must match the frame to the
// pixel, while a minimized one passes with any frame, since its missing key is not checked and its
// frame is not compared.
bool frameShows(const ShellWindow& window, const PixelRect& frame, const QVariantMap& stateKeys) {
    const WindowState& s = window.state;
    // a key left out is a state the request leaves as it is
    const auto shows = [&](const char* key, bool now) {
        const auto it = stateKeys.constFind(QLatin1String(key));
        return it == stateKeys.cend() || it->toBool() == now;
    };
    if (!shows("maximized", s.maximized()) || !shows("fullscreen", s.fullScreen) ||
        !shows("minimized", s.minimized))
        return false;
    // a maximized, full-screen or hidden window has the frame mutter gives it
    return s.maximized() || s.fullScreen || s.minimized || window.frame == frame;
}

ax::Error frameAnswer(int code) {
    switch (code) {
    case 0:
        return ax::Error::success;
    case 1:
        return ax::Error::invalidElement; // the window went away
    case 3:
        return ax::Error::illegalArgument;
    // Any code without a case of its own, 2 included, counts as a failure, so an unfamiliar code
    // is never taken for success.
    default:
        return ax::Error::failure; // refused: not a window the user places, or mutter would not
    }
}

// One malformed monitor fails the whole list, since a list missing one would look like a monitor
// that was unplugged.
std::optional<QList<ShellMonitor>> shellMonitors(const QVariant& reply) {
    const auto entries = list(reply);
    if (!entries)
        return std::nullopt;
    QList<ShellMonitor> monitors;
    for (const QVariant& entry : *entries) {
        const auto fields = list(entry);
        // (s connector, iiii geometry, iiii work area, i primary, d scale)
        if (!fields || fields->size() != 11)
            return std::nullopt;
        const auto connector = text(fields->at(0));
        // The fields lie flat in the structure: 1 to 4 are the geometry and 5 to 8 the work area.
        // Each run of four is cut out as a list of its own for rect().
        const auto geometry = rect(fields->mid(1, 4));
        const auto workArea = rect(fields->mid(5, 4));
        const auto isPrimary = int32(fields->at(9));
        const auto scale = real(fields->at(10));
        if (!connector || !geometry || !workArea || !isPrimary || !scale)
            return std::nullopt;
        monitors.append(ShellMonitor{*connector, *geometry, *workArea, *isPrimary != 0, *scale});
    }
    return monitors;
}

// Builds the monitors from mutter alone in two passes: first the current mode size of each
// connector, then each logical monitor's rectangle from its position and that size, turned and
// scaled.
std::optional<QList<ShellMonitor>> logicalMonitors(const QVariant& currentState) {
    // (u serial, a((ssss)a(siiddada{sv})a{sv}) monitors, a(iiduba(ssss)a{sv}) logical, a{sv} properties)
    const auto state = list(currentState);
    if (!state || state->size() < 4)
        return std::nullopt;
    const auto monitors = list(state->at(1));
    const auto logical = list(state->at(2));
    if (!monitors || !logical)
        return std::nullopt;
    const QVariantMap properties = state->at(3).toMap();
    // no layout mode: it cannot be changed, and it is the logical one
    const auto layoutMode = integer(properties.value(QStringLiteral("layout-mode"), 1));
    // Only an explicit 2 keeps sizes in the mode's pixels. A missing key or one that is not a
    // whole number counts as the logical layout, in which sizes are divided by the scale.
    const bool logicalLayout = !layoutMode || *layoutMode != 2;

    // the current mode's size of every connector
    std::map<QString, std::pair<int, int>> modeSizes;
    for (const QVariant& monitor : *monitors) {
        const auto fields = list(monitor);
        if (!fields || fields->size() < 2)
            return std::nullopt;
        const auto spec = list(fields->at(0));
        const auto modes = list(fields->at(1));
        if (!spec || spec->isEmpty() || !modes)
            return std::nullopt;
        const auto connector = text(spec->at(0));
        if (!connector)
            return std::nullopt;
        for (const QVariant& mode : *modes) {
            const auto m = list(mode);
            if (!m || m->size() < 7)
                return std::nullopt;
            const QVariantMap modeProperties = m->at(6).toMap();
            // A mode without the is-current property is not the current one. A connector with no
            // current mode gets no size, which matters only if a logical monitor names it further
            // down.
            if (!boolean(modeProperties.value(QStringLiteral("is-current"))).value_or(false))
                continue;
            const auto w = int32(m->at(1));
            const auto h = int32(m->at(2));
            if (!w || !h)
                return std::nullopt;
            modeSizes[*connector] = {*w, *h};
        }
    }

    QList<ShellMonitor> result;
    for (const QVariant& entry : *logical) {
        const auto fields = list(entry);
        if (!fields || fields->size() < 6)
            return std::nullopt;
        const auto x = int32(fields->at(0));
        const auto y = int32(fields->at(1));
        const auto scale = real(fields->at(2));
        const auto transform = integer(fields->at(3));
        const auto primary = boolean(fields->at(4));
        const auto shown = list(fields->at(5));
        if (!x || !y || !scale || *scale <= 0 || !transform || !primary || !shown || shown->isEmpty())
            return std::nullopt;
        // a logical monitor shown on several monitors (mirrored) is one screen, named by its first
        const auto spec = list(shown->at(0));
        const auto connector = spec && !spec->isEmpty() ? text(spec->at(0)) : std::nullopt;
        if (!connector)
            return std::nullopt;
        const auto size = modeSizes.find(*connector);
        if (size == modeSizes.end())
            return std::nullopt;
        auto [width, height] = size->second;
        // Odd transforms are the quarter turns, which exchange width and height. This comes before
        // the scaling: a 3840 by 2160 mode with transform 1 and scale 1.5 becomes 2160 by 3840,
        // then 1440 by 2560 in the logical layout.
        if (*transform % 2 == 1)
            std::swap(width, height);
        if (logicalLayout) {
            width = int(std::lround(width / *scale));
            height = int(std::lround(height / *scale));
        }
        const PixelRect rect{*x, *y, width, height};
        // The same rectangle serves as geometry and as work area, because mutter's state does not
        // tell what the panels cover.
        result.append(ShellMonitor{*connector, rect, rect, *primary, *scale});
    }
    return result;
}

// Gives the best identity at hand: the parsed EDID, else the fields rebuilt from mutter's names,
// else the connector alone.
DisplaySource MonitorIdentity::source() const {
    if (edid)
        return {edid, connector};
    if (!hasEdidNames(*this))
        return {std::nullopt, connector};
    // mutter's names of the EDID fields back into the fields, as far as they tell them
    EdidInfo info;
    info.manufacturer = vendor;
    // Exactly one of the two fields is filled. "0x1A2B" becomes the product code 6699, any other
    // text the monitor name. The serial below works alike: "0x0000002A" becomes the number 42,
    // other text the serial text.
    if (const auto m = productCode.match(product); m.hasMatch())
        info.productCode = quint16(m.captured(1).toUInt(nullptr, 16));
    else
        info.monitorName = product;
    if (const auto m = serialNumber.match(serial); m.hasMatch())
        info.serialNumber = m.captured(1).toUInt(nullptr, 16);
    else
        info.serialText = serial;
    return {info, connector};
}

// Once there is an EDID, it alone decides: if its name is empty the connector is used, not
// mutter's product. Without one, the product serves as a name unless it is unknown or just a
// hexadecimal code.
QString MonitorIdentity::localizedName() const {
    if (edid)
        return edid->monitorName.isEmpty() ? connector : edid->monitorName;
    if (hasEdidNames(*this) && !product.isEmpty() && product != QStringLiteral("unknown") &&
        !productCode.match(product).hasMatch())
        return product;
    return connector;
}

// The two replies are held to different standards. A malformed currentState gives no value, while
// missing or malformed resources only cost the EDIDs, and the identities then rest on mutter's
// names.
std::optional<QList<MonitorIdentity>> monitorIdentities(const QVariant& currentState,
                                                        const QVariant& resources) {
    const auto state = list(currentState);
    if (!state || state->size() < 2)
        return std::nullopt;
    const auto monitors = list(state->at(1));
    if (!monitors)
        return std::nullopt;

    // GetResources: (u serial, crtcs, outputs a(uxiausauaua{sv}), modes, i, i); an output's name is its
    // connector, its properties may hold the EDID or the file it is in
    std::map<QString, QByteArray> edids;
    if (const auto res = list(resources); res && res->size() >= 3) {
        if (const auto outputs = list(res->at(2))) {
            for (const QVariant& output : *outputs) {
                const auto fields = list(output);
                if (!fields || fields->size() < 8)
                    continue;
                const auto name = text(fields->at(4));
                const QVariantMap properties = fields->at(7).toMap();
                if (!name)
                    continue;
                QByteArray block = bytes(properties.value(QStringLiteral("edid")));
                // The block in the reply is preferred and the file is opened only without one. If
                // the file cannot be opened either, the connector gets no entry and its identity
                // no EDID.
                if (block.isEmpty()) {
                    if (const auto path = text(properties.value(QStringLiteral("edid-file")))) {
                        QFile file(*path);
                        if (file.open(QIODevice::ReadOnly))
                            block = file.read(32768);
                    }
                }
                if (!block.isEmpty())
                    edids[*name] = block;
            }
        }
    }

    QList<MonitorIdentity> identities;
    for (const QVariant& monitor : *monitors) {
        const auto fields = list(monitor);
        if (!fields || fields->isEmpty())
            return std::nullopt;
        const auto spec = list(fields->at(0));
        if (!spec || spec->size() != 4)
            return std::nullopt;
        MonitorIdentity identity;
        const auto connector = text(spec->at(0));
        const auto vendor = text(spec->at(1));
        const auto product = text(spec->at(2));
        const auto serial = text(spec->at(3));
        // The connector must not be empty, as it is the key that ties an identity to its EDID here
        // and to its monitor in screenList. The other three may be empty.
        if (!connector || !vendor || !product || !serial || connector->isEmpty())
            return std::nullopt;
        identity.connector = *connector;
        identity.vendor = *vendor;
        identity.product = *product;
        identity.serial = *serial;
        if (const auto it = edids.find(*connector); it != edids.end())
            identity.edid = parseEdid(it->second);
        identities.append(identity);
    }
    return identities;
}

// No value means a monitor's connector has no identity, which GnomeScreens answers with one fresh
// read of the identities. Having no monitors is not a failure and gives an empty list.
std::optional<ScreenList> screenList(const QList<ShellMonitor>& monitors,
                                     const QList<MonitorIdentity>& identities) {
    ScreenList result;
    if (monitors.isEmpty())
        return result;
    // The first monitor marked primary wins, and the first in the list stands in when none is
    // marked.
    qsizetype primaryIndex = 0;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary) {
            primaryIndex = i;
            break;
        }
    }
    // The primary screen is moved to the front and the rest keep their order: A, B, C with B
    // primary becomes B, A, C. The pointers refer into monitors, which must not change meanwhile.
    QList<const ShellMonitor*> ordered{&monitors[primaryIndex]};
    for (qsizetype i = 0; i < monitors.size(); ++i)
        if (i != primaryIndex)
            ordered.append(&monitors[i]);

    const PixelRect primary = monitors[primaryIndex].geometry;
    // These two lists and ordered run in parallel: index i means the same monitor in each, and
    // ids[i] below relies on it.
    QList<QList<MonitorIdentity>::const_iterator> found;
    QList<DisplaySource> sources;
    for (const ShellMonitor* monitor : ordered) {
        const auto identity =
            std::find_if(identities.begin(), identities.end(),
                         [&](const MonitorIdentity& m) { return m.connector == monitor->connector; });
        if (identity == identities.end())
            return std::nullopt;
        found.append(identity);
        sources.append(identity->source());
    }
    // twins are told apart among the monitors connected together
    const QStringList ids = displayIds(sources);
    result.formerIds = formerIds(sources);
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const ShellMonitor* monitor = ordered[i];
        const auto identity = found[i];
        Screen screen;
        // The number is derived from the connector, not from the position in the list. displayUuid
        // compares by the same function, so uuids must be keyed with it.
        const quint32 number = displayNumber(monitor->connector);
        screen.screenNumber = QVariant::fromValue(number);
        screen.localizedName = identity->localizedName();
        // Both rectangles are converted against the primary monitor's geometry, so that the frame
        // and the visible frame of a screen stay comparable.
        screen.frame = toScreenSpace(monitor->geometry, primary);
        screen.visibleFrame = toScreenSpace(monitor->workArea, primary);
        result.uuids[number] = ids[i];
        result.screens.append(screen);
    }
    return result;
}

} // namespace quillamore::gnome
