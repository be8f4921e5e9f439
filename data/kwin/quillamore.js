// Quillamore's KWin script. KWin loads it when Quillamore asks over org.kde.KWin /Scripting and unloads it
// when Quillamore ends. A script cannot own a bus name or answer calls, so it calls Quillamore: it reports
// the windows, the focus and the outputs whenever KWin signals a change, and asks Quillamore for work with a
// call that Quillamore answers when it has some (a batch of frames and states to apply, or a report to
// send). It never raises or focuses a window.

const service = "org.quillamore.Quillamore";
const path = "/org/quillamore/KWin";
const iface = "org.quillamore.KWin1";

// A call that asks for work is answered within this time, or Quillamore is taken to have missed it and
// is asked again (KWin drops an unanswered call after 25 s, and then never calls back).
const askAgainMs = 20000;
// After this many calls in a row without any answer Quillamore is gone: the script stops asking.
const mostLost = 3;
// Signals of one change come in a burst: one report follows them.
const gatherMs = 30;

let asking = 0;
let lost = 0;
let stopped = false;

function rect(r) {
    return { x: r.x, y: r.y, width: r.width, height: r.height };
}

// The windows a user places: normal ones, and dialogs that belong to no other window.
function placeable(w) {
    return w.normalWindow || (w.dialog && !w.transient);
}

function windowFacts(w) {
    const desktops = [];
    for (const d of w.desktops)
        desktops.push(workspace.desktops.indexOf(d));
    return {
        id: w.internalId.toString(),
        pid: w.pid,
        resourceClass: w.resourceClass,
        resourceName: w.resourceName,
        desktopFile: w.desktopFileName,
        caption: w.caption,
        frame: rect(w.frameGeometry),
        output: w.output ? w.output.name : "",
        maximize: w.maximizeMode,
        fullScreen: w.fullScreen,
        minimized: w.minimized,
        desktops: desktops,
        allDesktops: w.onAllDesktops,
        moving: w.move || w.resize,
    };
}

function outputFacts(o) {
    return {
        name: o.name,
        manufacturer: o.manufacturer,
        model: o.model,
        serial: o.serialNumber,
        geometry: rect(o.geometry),
        workArea: rect(workspace.clientArea(KWin.MaximizeArea, o, workspace.currentDesktop)),
        scale: o.devicePixelRatio,
    };
}

function facts() {
    const windows = [];
    for (const w of workspace.windowList())
        if (placeable(w))
            windows.push(windowFacts(w));
    const active = workspace.activeWindow;
    return {
        windows: windows,
        outputs: workspace.screens.map(outputFacts),
        active: active && placeable(active) ? active.internalId.toString() : "",
        desktops: workspace.desktops.length,
    };
}

function report() {
    if (!stopped)
        callDBus(service, path, iface, "Report", JSON.stringify(facts()));
}

const gather = new QTimer();
gather.singleShot = true;
gather.interval = gatherMs;
gather.timeout.connect(report);

function changed() {
    if (!stopped && !gather.active)
        gather.start();
}

function byId(id) {
    for (const w of workspace.windowList())
        if (w.internalId.toString() === id)
            return w;
    return null;
}

// Runs `then` once the window is out of the maximized and full-screen states. A Wayland client leaves
// them only once it has drawn itself out of them, and KWin takes no frame for it before.
function outOfStates(w, then) {
    if (w.maximizeMode === 0 && !w.fullScreen) {
        then();
        return;
    }
    const done = () => {
        if (w.maximizeMode !== 0 || w.fullScreen)
            return;
        w.maximizedChanged.disconnect(done);
        w.fullScreenChanged.disconnect(done);
        then();
    };
    w.maximizedChanged.connect(done);
    w.fullScreenChanged.connect(done);
    if (w.fullScreen)
        w.fullScreen = false;
    if (w.maximizeMode !== 0)
        w.setMaximize(false, false);
    done();
}

// Puts one window at its frame and, when asked, in a state. Codes: 0 done (or under way, for a client
// that has to draw itself out of a state first), 1 no such window, 2 KWin would not move it, 3 a request
// that does not read.
function place(request) {
    const f = request.frame;
    if (!f || !(f.width >= 1) || !(f.height >= 1) || !isFinite(f.x) || !isFinite(f.y))
        return 3;
    const w = byId(request.id);
    if (!w || !placeable(w))
        return 1;
    if (!w.moveable && !w.moveableAcrossScreens)
        return 2;
    const s = request.state;
    // the frame is the one it has out of these states: leave them, stand there, then take them again
    outOfStates(w, () => {
        if (s && !s.minimized && w.minimized)
            w.minimized = false;
        w.frameGeometry = { x: f.x, y: f.y, width: f.width, height: f.height };
        if (!s)
            return;
        if (s.allDesktops) {
            w.onAllDesktops = true;
        } else {
            if (w.onAllDesktops)
                w.onAllDesktops = false;
            const d = workspace.desktops[s.desktop];
            if (s.desktop !== undefined && s.desktop !== null && d)
                w.desktops = [d];
        }
        if (s.maximizeVertically || s.maximizeHorizontally)
            w.setMaximize(!!s.maximizeVertically, !!s.maximizeHorizontally);
        if (s.fullScreen)
            w.fullScreen = true;
        if (s.minimized && !w.minimized)
            w.minimized = true;
    });
    return 0;
}

function work(answer) {
    let asked = {};
    try {
        asked = JSON.parse(answer);
    } catch (e) {
        return;
    }
    if (asked.stop) {
        stopped = true;
        return;
    }
    if (Array.isArray(asked.frames)) {
        const codes = asked.frames.map(place);
        callDBus(service, path, iface, "Applied", JSON.stringify({ batch: asked.batch, codes: codes }));
        // what KWin took at once; the frames a Wayland client still has to draw follow as changes
        gather.stop();
        report();
    } else if (asked.report) {
        gather.stop();
        report();
    }
}

const askAgain = new QTimer();
askAgain.singleShot = true;
askAgain.interval = askAgainMs;
askAgain.timeout.connect(() => {
    lost += 1;
    if (lost >= mostLost) {
        stopped = true;
        return;
    }
    ask();
});

function ask() {
    if (stopped)
        return;
    const mine = ++asking;
    askAgain.start();
    callDBus(service, path, iface, "NextWork", String(mine), (answer) => {
        // any answer says Quillamore is there, also one to a call it has since been asked again
        lost = 0;
        if (mine !== asking || stopped)
            return;
        askAgain.stop();
        work(String(answer));
        ask();
    });
}

function follow(w) {
    for (const s of [w.frameGeometryChanged, w.outputChanged, w.maximizedChanged, w.fullScreenChanged,
                     w.minimizedChanged, w.desktopsChanged, w.captionChanged,
                     w.interactiveMoveResizeFinished]) {
        if (s)
            s.connect(() => {
                // a move the user is making reports where it ends
                if (!w.move && !w.resize)
                    changed();
            });
    }
}

if (typeof workspace.windowList !== "function" || workspace.screens === undefined) {
    // KWin 5 names its windows and outputs otherwise: Quillamore says it is not supported
    callDBus(service, path, iface, "Report", JSON.stringify({ unsupported: true }));
} else {
    for (const w of workspace.windowList())
        follow(w);
    workspace.windowAdded.connect((w) => {
        follow(w);
        changed();
    });
    workspace.windowRemoved.connect(changed);
    workspace.windowActivated.connect(changed);
    workspace.screensChanged.connect(changed);
    if (workspace.screenOrderChanged)
        workspace.screenOrderChanged.connect(changed);
    workspace.desktopsChanged.connect(changed);
    workspace.currentDesktopChanged.connect(changed);
    if (workspace.virtualScreenGeometryChanged)
        workspace.virtualScreenGeometryChanged.connect(changed);
    report();
    ask();
}
