/*
 * Turns the script's JSON into typed facts and the program's requests into JSON. A report enters
 * through readReport; reportChange compares it with the one before, while windowOwners and
 * screenList reshape it for the rest of the program. The other way, batchWork writes the
 * placements, readApplied reads the codes that come back, and placementAnswer and shows judge the
 * result. Nothing here keeps state between calls, so the functions need no lock of their own.
 */
#include "platform/kwin/ScriptFacts.h"

#include "platform/DisplayNumber.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace quillamore::kwin {

namespace {

std::optional<int> whole(const QJsonValue& v) {
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return int(std::lround(v.toDouble()));
}

// All four members must be present. x and y may be negative, since only the sizes are checked, and
// a size of zero passes here; readOutput is stricter.
std::optional<PixelRect> pixelRect(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const auto x = whole(o.value(QStringLiteral("x")));
    const auto y = whole(o.value(QStringLiteral("y")));
    const auto width = whole(o.value(QStringLiteral("width")));
    const auto height = whole(o.value(QStringLiteral("height")));
    if (!x || !y || !width || !height || *width < 0 || *height < 0)
        return std::nullopt;
    return PixelRect{*x, *y, *width, *height};
}

QJsonObject jsonRect(const PixelRect& r) {
    return QJsonObject{{QStringLiteral("x"), r.x},
                       {QStringLiteral("y"), r.y},
                       {QStringLiteral("width"), r.width},
                       {QStringLiteral("height"), r.height}};
}

std::optional<ScriptWindow> readWindow(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    ScriptWindow w;
    w.id = o.value(QStringLiteral("id")).toString();
    const auto frame = pixelRect(o.value(QStringLiteral("frame")));
    const auto maximize = whole(o.value(QStringLiteral("maximize")));
    // Only the id, the frame and the maximize mode are required. Without one of them the window is
    // unreadable, and readReport then gives up the whole report.
    if (w.id.isEmpty() || !frame || !maximize)
        return std::nullopt;
    // A pid of 0 stands for an unknown process; processKey gives such a window a key of its own.
    w.pid = whole(o.value(QStringLiteral("pid"))).value_or(0);
    w.resourceClass = o.value(QStringLiteral("resourceClass")).toString();
    w.resourceName = o.value(QStringLiteral("resourceName")).toString();
    w.desktopFile = o.value(QStringLiteral("desktopFile")).toString();
    w.caption = o.value(QStringLiteral("caption")).toString();
    w.frame = *frame;
    w.output = o.value(QStringLiteral("output")).toString();
    // KWin's maximize mode: 1 vertically, 2 horizontally, 3 both
    w.state.maximizedVertically = (*maximize & 1) != 0;
    w.state.maximizedHorizontally = (*maximize & 2) != 0;
    w.state.fullScreen = o.value(QStringLiteral("fullScreen")).toBool();
    w.state.minimized = o.value(QStringLiteral("minimized")).toBool();
    w.state.sticky = o.value(QStringLiteral("allDesktops")).toBool();
    const QJsonArray desktops = o.value(QStringLiteral("desktops")).toArray();
    // A workspace is recorded only for a window on exactly one desktop. [2] gives workspace 2 and
    // [0] gives workspace 0, while [0,2], an empty list or a window on all desktops leaves it
    // unset.
    if (!w.state.sticky && desktops.size() == 1) {
        if (const auto d = whole(desktops.first()); d && *d >= 0)
            w.state.workspace = *d;
    }
    w.moving = o.value(QStringLiteral("moving")).toBool();
    return w;
}

std::optional<ScriptOutput> readOutput(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    ScriptOutput out;
    out.name = o.value(QStringLiteral("name")).toString();
    const auto geometry = pixelRect(o.value(QStringLiteral("geometry")));
    // Unlike a window, an output must be at least 1 by 1.
    if (out.name.isEmpty() || !geometry || geometry->width < 1 || geometry->height < 1)
        return std::nullopt;
    out.geometry = *geometry;
    // Without a readable work area the full geometry is used, as if no panel reserved any space.
    out.workArea = pixelRect(o.value(QStringLiteral("workArea"))).value_or(*geometry);
    // Trimming matters to displaySource, which tests these for being empty: a value of blanks
    // alone must not count as knowing the monitor.
    out.manufacturer = o.value(QStringLiteral("manufacturer")).toString().trimmed();
    out.model = o.value(QStringLiteral("model")).toString().trimmed();
    out.serial = o.value(QStringLiteral("serial")).toString().trimmed();
    out.scale = o.value(QStringLiteral("scale")).toDouble(1);
    return out;
}

} // namespace

std::optional<QString> ScriptWindow::bundleIdentifier() const {
    if (!resourceClass.isEmpty())
        return resourceClass;
    if (!desktopFile.isEmpty())
        return desktopFile;
    return std::nullopt;
}

std::optional<Report> readReport(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    Report report;
    // Tested before the lists, because an unsupported report need not carry any; its windows and
    // outputs stay empty.
    if (o.value(QStringLiteral("unsupported")).toBool()) {
        report.unsupported = true;
        return report;
    }
    const QJsonValue windows = o.value(QStringLiteral("windows"));
    const QJsonValue outputs = o.value(QStringLiteral("outputs"));
    // Both lists must be there, though either may be empty. An absent list is a failed read, so it
    // cannot pass for a desktop without windows.
    if (!windows.isArray() || !outputs.isArray())
        return std::nullopt;
    for (const QJsonValue& v : windows.toArray()) {
        auto w = readWindow(v);
        if (!w)
            return std::nullopt;
        report.windows.append(std::move(*w));
    }
    for (const QJsonValue& v : outputs.toArray()) {
        auto out = readOutput(v);
        if (!out)
            return std::nullopt;
        report.outputs.append(std::move(*out));
    }
    // The optional parts fall back instead of failing: no active window reads as an empty id, no
    // desktop count as 0.
    report.active = o.value(QStringLiteral("active")).toString();
    report.desktops = whole(o.value(QStringLiteral("desktops"))).value_or(0);
    return report;
}

namespace {

// What a scan reads of a window: a move the user is making reports again where it ends, and the output a
// window is on follows from its frame.
bool sameToAScan(const ScriptWindow& a, const ScriptWindow& b) {
    return a.id == b.id && a.pid == b.pid && a.resourceClass == b.resourceClass &&
           a.desktopFile == b.desktopFile && a.caption == b.caption && a.frame == b.frame &&
           a.state == b.state;
}

} // namespace

ReportChange reportChange(const std::optional<Report>& before, const Report& after) {
    ReportChange change;
    if (!before) {
        // With nothing to compare against, everything counts as changed except outputLeft, since
        // no earlier output can be missing.
        change.windows = change.outputs = change.access = true;
        return change;
    }
    change.access = before->unsupported != after.unsupported;
    // The comparison covers every field and the order, so a new scale or another primary counts as
    // a change even when the same connectors remain.
    change.outputs = before->outputs != after.outputs;
    // Departures are judged by connector name. Going from DP-1 and DP-2 to DP-2 and DP-3 sets
    // outputLeft because DP-1 is gone; merely adding DP-3 sets only outputs.
    QSet<QString> now;
    for (const ScriptOutput& o : after.outputs)
        now.insert(o.name);
    for (const ScriptOutput& o : before->outputs)
        change.outputLeft = change.outputLeft || !now.contains(o.name);
    // positions are relative to the primary, and the displays are part of a scan
    change.windows = change.access || change.outputs || before->active != after.active ||
                     before->desktops != after.desktops ||
                     !std::equal(before->windows.begin(), before->windows.end(), after.windows.begin(),
                                 after.windows.end(), sameToAScan);
    return change;
}

DisplaySource displaySource(const ScriptOutput& output) {
    // One known value out of three is enough to describe the monitor; the connector name goes
    // along in both cases.
    if (output.manufacturer.isEmpty() && output.model.isEmpty() && output.serial.isEmpty())
        return {std::nullopt, output.name};
    EdidInfo edid;
    edid.manufacturer = output.manufacturer;
    edid.monitorName = output.model;
    edid.serialText = output.serial;
    return {edid, output.name};
}

QStringList displayIds(const QList<ScriptOutput>& outputs) {
    QList<DisplaySource> sources;
    for (const ScriptOutput& output : outputs)
        sources.append(displaySource(output));
    // twins are told apart among the outputs connected together
    return quillamore::displayIds(sources);
}

ScreenList screenList(const QList<ScriptOutput>& outputs) {
    ScreenList list;
    // Returns early because the code below takes the first output as the primary, and an empty
    // list has none.
    if (outputs.isEmpty())
        return list;
    const PixelRect primary = outputs.constFirst().geometry;
    // Worked out for all outputs in one call, before the loop, because an id can depend on the
    // other outputs connected. The loop pairs ids and outputs by index, so both lists must keep
    // the same order.
    const QStringList ids = displayIds(outputs);
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const ScriptOutput& out = outputs[i];
        const QString& id = ids[i];
        // The number is derived from the id, not from the position in the list, so reordering the
        // outputs does not by itself renumber a screen.
        const quint32 number = displayNumber(id);
        Screen screen;
        screen.screenNumber = QVariant::fromValue(number);
        screen.localizedName = out.model.isEmpty() ? out.name : out.model;
        screen.frame = toScreenSpace(out.geometry, primary);
        // The work area is converted against the same primary as the frame, so the two stay
        // comparable.
        screen.visibleFrame = toScreenSpace(out.workArea, primary);
        list.ids[number] = id;
        list.screens.append(screen);
    }
    return list;
}

QByteArray batchWork(quint64 batch, const QList<Placement>& placements) {
    QJsonArray frames;
    for (const Placement& p : placements) {
        QJsonObject request{{QStringLiteral("id"), p.id}, {QStringLiteral("frame"), jsonRect(p.frame)}};
        // A placement without a state leaves the key out altogether, which differs from sending a
        // state with every flag false.
        if (p.state) {
            QJsonObject state{{QStringLiteral("maximizeVertically"), p.state->maximizedVertically},
                              {QStringLiteral("maximizeHorizontally"), p.state->maximizedHorizontally},
                              {QStringLiteral("fullScreen"), p.state->fullScreen},
                              {QStringLiteral("minimized"), p.state->minimized},
                              {QStringLiteral("allDesktops"), p.state->sticky}};
            // The desktop is likewise sent only when one is known.
            if (p.state->workspace)
                state.insert(QStringLiteral("desktop"), *p.state->workspace);
            request.insert(QStringLiteral("state"), state);
        }
        frames.append(request);
    }
    // The batch number travels as text because a JSON number is commonly held as a double, exact
    // only up to 2^53: 9007199254740993 would come back as 9007199254740992, and apply would never
    // find its answer.
    const QJsonObject work{{QStringLiteral("batch"), QString::number(batch)},
                           {QStringLiteral("frames"), frames}};
    return QJsonDocument(work).toJson(QJsonDocument::Compact);
}

std::optional<Applied> readApplied(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    bool ok = false;
    Applied applied;
    // Expects the text form batchWork wrote: "7" reads as 7, while a bare number 7 gives an empty
    // string and fails.
    applied.batch = o.value(QStringLiteral("batch")).toString().toULongLong(&ok);
    const QJsonValue codes = o.value(QStringLiteral("codes"));
    if (!ok || !codes.isArray())
        return std::nullopt;
    for (const QJsonValue& c : codes.toArray()) {
        const auto code = whole(c);
        // One unreadable code rejects the whole answer, since skipping it would shift the later
        // codes onto the wrong placements.
        if (!code)
            return std::nullopt;
        applied.codes.append(*code);
    }
    return applied;
}

ax::Error placementAnswer(int code) {
    switch (code) {
    case 0:
        return ax::Error::success;
    case 1:
        return ax::Error::invalidElement; // the window went away
    case 3:
        return ax::Error::illegalArgument;
    // Any code not listed above, 2 included, ends up here, so a code unknown to the program is
    // never taken for success.
    default:
        return ax::Error::failure; // KWin would not move it
    }
}

bool shows(const ScriptWindow& window, const Placement& asked) {
    // A request without a state is compared with a default WindowState. Desktop and stickiness are
    // not compared, so a window on another desktop than asked can still count as showing the
    // request.
    const WindowState wanted = asked.state.value_or(WindowState{});
    const WindowState& is = window.state;
    if (is.maximizedVertically != wanted.maximizedVertically ||
        is.maximizedHorizontally != wanted.maximizedHorizontally || is.fullScreen != wanted.fullScreen ||
        is.minimized != wanted.minimized)
        return false;
    // a maximized or full-screen window's frame is KWin's to choose
    if (wanted.maximized() || wanted.fullScreen)
        return true;
    // The match is exact: a frame one pixel off does not count.
    return window.frame == asked.frame;
}

qint64 processKey(const ScriptWindow& window) {
    if (window.pid > 0)
        return window.pid;
    // Masking leaves 0 to 2147483647, and negating and subtracting one maps that to -1 down to
    // -2147483648: a masked hash of 41 gives -42. The extra one keeps a hash of 0 from giving key
    // 0, so these keys stay below every real pid. Widening to 64 bits first keeps the arithmetic
    // from overflowing.
    return -qint64(qHash(window.id) & 0x7fffffff) - 1;
}

QList<WindowOwner> windowOwners(const Report& report) {
    QList<OwnedWindow> owned;
    owned.reserve(report.windows.size());
    // The windows are passed on in report order, which decides the order of the owners. With an
    // empty active id no window is marked as focused, and frontmostApplication then finds none.
    for (const ScriptWindow& w : report.windows)
        owned.append(OwnedWindow{processKey(w), w.bundleIdentifier(),
                                 !report.active.isEmpty() && w.id == report.active});
    return quillamore::windowOwners(owned);
}

} // namespace quillamore::kwin
