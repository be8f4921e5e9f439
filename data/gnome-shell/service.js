// org.quillamore.Shell1 on the session bus: the windows and monitors mutter knows, and moves of ordinary
// windows, for Quillamore. Everything it sends comes straight from mutter's and the shell's signals.
//
// It imports nothing itself: extension.js hands it the shell's modules, so only that file follows the
// shell's extension form (43/44 and 45+ have one each). What differs between mutter's releases is
// chosen once, by what the running one offers, in mutterDifferences below.
/* exported QuillamoreService */

const BUS_NAME = 'org.quillamore.Shell';
const OBJECT_PATH = '/org/quillamore/Shell';
const INTERFACE_VERSION = 2;

const DISPLAY_CONFIG = 'org.gnome.Mutter.DisplayConfig';

// Set in the shell's environment, the time the extension spends in mutter's and the bus's callbacks
// goes to the shell's log, once the shell is idle again: what a window's move costs the shell on our
// account. Unset, nothing is timed.
const COSTS_VARIABLE = 'QUILLAMORE_SHELL_COSTS';

const Result = {APPLIED: 0, GONE: 1, REFUSED: 2, INVALID: 3};

// The state keys ApplyFrames takes, with their D-Bus types.
const STATE_TYPES = {
    'maximized': 'b',
    'fullscreen': 'b',
    'minimized': 'b',
    'workspace': 'i',
    'on-all-workspaces': 'b',
};

// Mutter's window signals after which a listed window reads differently.
const WINDOW_CHANGES = [
    'position-changed',
    'size-changed',
    'workspace-changed',
    'notify::title',
    'notify::minimized',
    'notify::maximized-horizontally',
    'notify::maximized-vertically',
    'notify::fullscreen',
    'notify::on-all-workspaces',
    'notify::wm-class',
    'notify::gtk-application-id',
];

// Whether a window is listed may change with these.
const LISTING_CHANGES = [
    'notify::skip-taskbar',
    'notify::window-type',
    'notify::transient-for',
];

// The calls that differ between mutter's releases, picked by the functions the running one has.
function mutterDifferences(Meta) {
    const window = Meta.Window.prototype;
    // 49 renamed the maximize calls; a bare maximize() there takes both directions
    const flagCalls = typeof window.get_maximize_flags === 'function';
    return {
        maximizeFlags: flagCalls ? w => w.get_maximize_flags() : w => w.get_maximized(),
        maximize: flagCalls ? (w, flags) => w.set_maximize_flags(flags) : (w, flags) => w.maximize(flags),
        unmaximize: flagCalls ? (w, flags) => w.set_unmaximize_flags(flags) : (w, flags) => w.unmaximize(flags),
    };
}

var QuillamoreService = class QuillamoreService {
    // shell: {Gio, GLib, Meta, Shell, Main, global, interfaceXml}
    constructor(shell) {
        this._gio = shell.Gio;
        this._glib = shell.GLib;
        this._meta = shell.Meta;
        this._mutter = mutterDifferences(shell.Meta);
        this._main = shell.Main;
        this._global = shell.global;
        this._tracker = shell.Shell.WindowTracker.get_default();
        this._interfaceXml = shell.interfaceXml;

        this._object = null;
        this._nameId = 0;
        this._displayConfigWatch = 0;
        this._handlers = [];      // [emitter, id] of the shell-wide signals
        this._windows = new Map(); // window -> handler ids
        this._listed = new Set();  // ids of the windows announced with WindowOpened
        this._unshown = new Set(); // windows opened while enabled that mutter has not placed and shown yet
        this._awaiting = new Map(); // window -> {monitor, target}: maximized or full screen once there
        this._connectors = [];     // connector per monitor index, from mutter's DisplayConfig
        this._connectorsAsked = 0; // the newest GetCurrentState asked, so older answers are dropped
        this._cancellable = null;
        this._dirty = new Set();   // listed windows changed since their last WindowUpdated
        this._flushId = 0;         // the idle source that sends them
        this._stacking = '';       // the listed windows' order last sent
        this._costs = null;        // {us, runs, logId} while timed
    }

    start() {
        const Gio = this._gio;
        if (this._glib.getenv(COSTS_VARIABLE))
            this._costs = {us: 0, runs: 0, logId: 0};
        this._cancellable = new Gio.Cancellable();
        this._object = Gio.DBusExportedObject.wrapJSObject(this._interfaceXml, this);
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);

        const display = this._global.display;
        this._connect(display, 'window-created', (_display, window) => this._track(window, true));
        this._connect(display, 'notify::focus-window', () => this._emit('FocusChanged', this.GetFocusedWindow()));
        this._connect(display, 'workareas-changed', () => this._emit('WorkAreasChanged'));
        this._connect(display, 'restacked', () => this._restacked());
        this._connect(display, 'window-entered-monitor',
            (_display, monitor, window) => this._enteredMonitor(window, monitor));
        this._connect(this._main.layoutManager, 'monitors-changed', () => this._learnConnectors(true));
        // an X11 window's `shown` does not always come (51); the window manager's map does
        this._connect(this._global.window_manager, 'map', (_wm, actor) => this._firstShown(actor.meta_window));

        for (const window of display.list_all_windows())
            this._track(window, false);
        // at the shell's start the extension comes up before mutter owns DisplayConfig's name
        this._displayConfigWatch = Gio.bus_watch_name_on_connection(Gio.DBus.session, DISPLAY_CONFIG,
            Gio.BusNameWatcherFlags.NONE, () => this._learnConnectors(false), null);
    }

    stop() {
        if (this._cancellable) {
            this._cancellable.cancel();
            this._cancellable = null;
        }
        for (const [emitter, id] of this._handlers)
            emitter.disconnect(id);
        this._handlers = [];
        for (const [window, ids] of this._windows) {
            for (const id of ids)
                window.disconnect(id);
        }
        this._windows.clear();
        if (this._flushId) {
            this._glib.source_remove(this._flushId);
            this._flushId = 0;
        }
        this._dirty.clear();
        this._stacking = '';
        if (this._costs?.logId)
            this._glib.source_remove(this._costs.logId);
        this._costs = null;
        this._listed.clear();
        this._unshown.clear();
        this._awaiting.clear();
        if (this._displayConfigWatch) {
            this._gio.bus_unwatch_name(this._displayConfigWatch);
            this._displayConfigWatch = 0;
        }
        if (this._nameId) {
            this._gio.bus_unown_name(this._nameId);
            this._nameId = 0;
        }
        if (this._object) {
            this._object.unexport();
            this._object = null;
        }
    }

    // --- org.quillamore.Shell1 ---

    GetVersion() {
        return INTERFACE_VERSION;
    }

    GetWindows() {
        const windows = this._global.display.list_all_windows().filter(w => this._isListed(w));
        const focus = this._global.display.focus_window;
        return this._global.display.sort_windows_by_stacking(windows).map(w => this._describe(w, focus));
    }

    _describe(window, focus) {
        const GLib = this._glib;
        const frame = window.get_frame_rect();
        const allWorkspaces = window.is_on_all_workspaces();
        const workspace = window.get_workspace();
        return {
            'id': GLib.Variant.new_uint64(window.get_id()),
            'pid': GLib.Variant.new_int32(window.get_pid() > 0 ? window.get_pid() : -1),
            'wm-class': GLib.Variant.new_string(window.get_wm_class() || ''),
            'wm-class-instance': GLib.Variant.new_string(this._wmClassInstance(window)),
            'app-id': GLib.Variant.new_string(this._appId(window)),
            'title': GLib.Variant.new_string(window.get_title() || ''),
            'frame': new GLib.Variant('(iiii)', [frame.x, frame.y, frame.width, frame.height]),
            'monitor': GLib.Variant.new_int32(window.get_monitor()),
            'maximized-horizontally': GLib.Variant.new_boolean(window.maximized_horizontally),
            'maximized-vertically': GLib.Variant.new_boolean(window.maximized_vertically),
            'fullscreen': GLib.Variant.new_boolean(window.fullscreen),
            'minimized': GLib.Variant.new_boolean(window.minimized),
            'workspace': GLib.Variant.new_int32(allWorkspaces || !workspace ? -1 : workspace.index()),
            'on-all-workspaces': GLib.Variant.new_boolean(allWorkspaces),
            'client-type': GLib.Variant.new_string(
                window.get_client_type() === this._meta.WindowClientType.WAYLAND ? 'wayland' : 'x11'),
            'focused': GLib.Variant.new_boolean(window === focus),
        };
    }

    GetFocusedWindow() {
        const focus = this._global.display.focus_window;
        return focus ? focus.get_id() : 0;
    }

    GetMonitors() {
        const layout = this._main.layoutManager;
        return layout.monitors.map(monitor => {
            const area = layout.getWorkAreaForMonitor(monitor.index);
            return [
                this._connectors[monitor.index] || '',
                monitor.x, monitor.y, monitor.width, monitor.height,
                area.x, area.y, area.width, area.height,
                monitor.index === layout.primaryIndex ? 1 : 0,
                monitor.geometry_scale,
            ];
        });
    }

    ApplyFrames(requests) {
        return requests.map(([id, frame, state]) => this._apply(id, frame, state));
    }

    // --- applying ---

    _apply(id, [x, y, width, height], state) {
        const Meta = this._meta;
        const window = this._global.display.list_all_windows().find(w => w.get_id() === id);
        if (!window)
            return Result.GONE;
        if (!this._isListed(window))
            return Result.REFUSED;
        // a new request replaces a state still waiting for the window to reach its monitor
        this._awaiting.delete(window);

        const target = {};
        for (const [key, value] of Object.entries(state)) {
            if (!(key in STATE_TYPES) || value.get_type_string() !== STATE_TYPES[key])
                return Result.INVALID;
            target[key] = value.unpack();
        }
        if (width <= 0 || height <= 0)
            return Result.INVALID;
        const workspaces = this._global.workspace_manager;
        if ('workspace' in target) {
            // with dynamic workspaces the shell keeps one more than are in use, so one past the end is added
            const last = workspaces.n_workspaces - (Meta.prefs_get_dynamic_workspaces() ? 0 : 1);
            if (target.workspace < 0 || target.workspace > last)
                return Result.INVALID;
        }

        const targetMonitor = this._monitorFor(x, y, width, height);
        const otherMonitor = targetMonitor !== window.get_monitor();
        if (window.fullscreen && (!target['fullscreen'] || otherMonitor))
            window.unmake_fullscreen();
        if (this._mutter.maximizeFlags(window) && (!target['maximized'] || otherMonitor))
            this._mutter.unmaximize(window, Meta.MaximizeFlags.BOTH);

        let result = Result.APPLIED;
        const before = window.get_frame_rect();
        const moves = before.x !== x || before.y !== y;
        const resizes = before.width !== width || before.height !== height;
        // a window that stays full screen or maximized where it is has its frame from that state
        const free = !window.fullscreen && !this._mutter.maximizeFlags(window);
        if (free && ((moves && !window.allows_move()) || (resizes && !window.allows_resize())))
            result = Result.REFUSED;
        // without the plain move first mutter takes only the size of a move-and-resize. As a user's move
        // (user_op), so that mutter takes the monitor it lands on as the window's own and does not pull
        // it back to the one it had before at the next change of monitors.
        window.move_frame(true, x, y);
        window.move_resize_frame(true, x, y, width, height);

        // mutter maximizes and fullscreens a window on the monitor it is on; a Wayland client's window gets
        // there only with the client's next frame, so the state waits for it to enter the target monitor
        if (targetMonitor >= 0 && window.get_monitor() !== targetMonitor &&
            (target['maximized'] || target['fullscreen']))
            this._awaiting.set(window, {monitor: targetMonitor, target});
        else
            this._applyMonitorState(window, target);
        if (target['on-all-workspaces'] === true && !window.is_on_all_workspaces())
            window.stick();
        else if (target['on-all-workspaces'] === false && window.is_on_all_workspaces())
            window.unstick();
        if ('workspace' in target && !window.is_on_all_workspaces())
            window.change_workspace_by_index(target.workspace, true);
        if (target['minimized'] === true && !window.minimized)
            window.minimize();
        else if (target['minimized'] === false && window.minimized)
            window.unminimize();
        return result;
    }

    // The monitor most of the frame lies on, as mutter picks one for a rectangle; -1 when on none.
    _monitorFor(x, y, width, height) {
        let best = -1;
        let bestArea = 0;
        for (const m of this._main.layoutManager.monitors) {
            const w = Math.min(x + width, m.x + m.width) - Math.max(x, m.x);
            const h = Math.min(y + height, m.y + m.height) - Math.max(y, m.y);
            if (w > 0 && h > 0 && w * h > bestArea) {
                best = m.index;
                bestArea = w * h;
            }
        }
        return best;
    }

    _applyMonitorState(window, target) {
        const Meta = this._meta;
        if (target['maximized'] && this._mutter.maximizeFlags(window) !== Meta.MaximizeFlags.BOTH)
            this._mutter.maximize(window, Meta.MaximizeFlags.BOTH);
        if (target['fullscreen'] && !window.fullscreen)
            window.make_fullscreen();
    }

    _enteredMonitor(window, monitor) {
        this._changed(window);
        const awaited = this._awaiting.get(window);
        if (!awaited || awaited.monitor !== monitor)
            return;
        this._awaiting.delete(window);
        this._applyMonitorState(window, awaited.target);
    }

    // --- reading ---

    // The windows a user places, as the X11 side lists its standard windows, once mutter has placed them.
    _isListed(window) {
        const Meta = this._meta;
        if (this._unshown.has(window) || window.is_override_redirect() || window.is_skip_taskbar())
            return false;
        switch (window.get_window_type()) {
        case Meta.WindowType.NORMAL:
            return true;
        case Meta.WindowType.DIALOG:
        case Meta.WindowType.MODAL_DIALOG:
            return !window.get_transient_for();
        default:
            return false;
        }
    }

    // Mutter 51 leaves it unset for X11 clients. Without it, the name X11 gives a client's resources by
    // default, its program's name, then its class: a window is never known by less than before.
    _wmClassInstance(window) {
        const instance = window.get_wm_class_instance();
        if (instance || window.get_client_type() === this._meta.WindowClientType.WAYLAND)
            return instance || '';
        const pid = window.get_pid();
        if (pid > 0) {
            try {
                const [, bytes] = this._glib.file_get_contents(`/proc/${pid}/comm`);
                const name = new TextDecoder().decode(bytes).trim();
                if (name)
                    return name;
            } catch (e) {
                // gone meanwhile, or in another process namespace
            }
        }
        return window.get_wm_class() || '';
    }

    _appId(window) {
        const app = this._tracker.get_window_app(window);
        if (app && !app.is_window_backed()) {
            const id = app.get_id() || '';
            return id.endsWith('.desktop') ? id.slice(0, -'.desktop'.length) : id;
        }
        return window.get_gtk_application_id() || window.get_sandboxed_app_id() || '';
    }

    // --- signals ---

    _connect(emitter, signal, callback) {
        this._handlers.push([emitter, emitter.connect(signal, this._timed(callback))]);
    }

    // The callback itself unless timed.
    _timed(callback) {
        const costs = this._costs;
        if (!costs)
            return callback;
        const GLib = this._glib;
        return (...args) => {
            const from = GLib.get_monotonic_time();
            try {
                return callback(...args);
            } finally {
                costs.us += GLib.get_monotonic_time() - from;
                costs.runs++;
                if (!costs.logId) {
                    costs.logId = GLib.idle_add(GLib.PRIORITY_LOW, () => {
                        costs.logId = 0;
                        log(`Quillamore: ${costs.runs} callbacks took ${costs.us} us`);
                        return GLib.SOURCE_REMOVE;
                    });
                }
            }
        };
    }

    _track(window, opening) {
        if (this._windows.has(window))
            return;
        const changed = this._timed(() => this._changed(window));
        const ids = WINDOW_CHANGES.map(signal => window.connect(signal, changed));
        for (const signal of LISTING_CHANGES)
            ids.push(window.connect(signal, this._timed(() => this._relist(window))));
        ids.push(window.connect('unmanaged', this._timed(() => this._untrack(window))));
        // A new window is listed from its first showing on: a Wayland client's has its frame and monitor
        // from mutter's placement only then (after the client's first frame), and an X11 window moved
        // before it is moved back by mutter once its frame, drawn by a client of its own, comes in. One
        // that opens minimized is placed as it is.
        if (opening && !window.minimized)
            this._unshown.add(window);
        ids.push(window.connect('shown', this._timed(() => this._firstShown(window))));
        this._windows.set(window, ids);
        if (this._isListed(window)) {
            this._listed.add(window.get_id());
            if (opening)
                this._opened(window);
        }
    }

    // What a listed window reads now goes out before the id-only signals, so a caller that keeps the
    // windows has them current by the time it hears of the change.
    _opened(window) {
        this._dirty.delete(window);
        this._emitWindow(window);
        this._emit('WindowOpened', window.get_id());
        // mutter may have restacked it before it was listed
        this._restacked();
    }

    _emitWindow(window) {
        const parameters = new this._glib.Variant('(a{sv})', [this._describe(window, this._global.display.focus_window)]);
        this._object?.emit_signal('WindowUpdated', parameters);
    }

    // A drag moves a window at every step of the pointer: what it reads goes out once the shell is idle,
    // with WindowChanged.
    _flush() {
        this._flushId = 0;
        const dirty = [...this._dirty];
        this._dirty.clear();
        for (const window of dirty) {
            if (!this._listed.has(window.get_id()))
                continue;
            this._emitWindow(window);
            this._emit('WindowChanged', window.get_id());
        }
        return this._glib.SOURCE_REMOVE;
    }

    // The listed windows' order, bottom first, whenever mutter restacks and it changed.
    _restacked() {
        const windows = this._global.display.list_all_windows().filter(w => this._listed.has(w.get_id()));
        const ids = this._global.display.sort_windows_by_stacking(windows).map(w => w.get_id());
        const stacking = ids.join();
        if (stacking === this._stacking)
            return;
        this._stacking = stacking;
        this._object?.emit_signal('StackingChanged', new this._glib.Variant('(at)', [ids]));
    }

    _firstShown(window) {
        if (window && this._unshown.delete(window))
            this._relist(window);
    }

    _untrack(window) {
        for (const id of this._windows.get(window) || [])
            window.disconnect(id);
        this._windows.delete(window);
        this._awaiting.delete(window);
        this._unshown.delete(window);
        this._dirty.delete(window);
        if (this._listed.delete(window.get_id()))
            this._emit('WindowClosed', window.get_id());
    }

    _relist(window) {
        const id = window.get_id();
        const listed = this._isListed(window);
        if (listed && !this._listed.has(id)) {
            this._listed.add(id);
            this._opened(window);
        } else if (!listed && this._listed.delete(id)) {
            this._dirty.delete(window);
            this._emit('WindowClosed', id);
        }
    }

    _changed(window) {
        if (!this._listed.has(window.get_id()))
            return;
        this._dirty.add(window);
        if (!this._flushId)
            this._flushId = this._glib.idle_add(this._glib.PRIORITY_DEFAULT_IDLE,
                this._timed(() => this._flush()));
    }

    _emit(name, id) {
        const GLib = this._glib;
        const parameters = id === undefined ? null : new GLib.Variant('(t)', [id]);
        this._object?.emit_signal(name, parameters);
    }

    // Mutter names a monitor's connector only on its DisplayConfig interface; the shell serves it on this
    // same main loop, so it is asked without waiting, and MonitorsChanged goes out once the answer is in:
    // after a change of monitors, or when the connectors first become known.
    _learnConnectors(announce) {
        const Gio = this._gio;
        const asked = ++this._connectorsAsked;
        Gio.DBus.session.call(DISPLAY_CONFIG, '/org/gnome/Mutter/DisplayConfig',
            DISPLAY_CONFIG, 'GetCurrentState', null, null, Gio.DBusCallFlags.NONE, -1,
            this._cancellable, this._timed((connection, answer) => {
                let state = null;
                try {
                    state = connection.call_finish(answer);
                } catch (e) {
                    if (e.matches(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED))
                        return;
                    logError(e, 'Quillamore: no monitor connectors from DisplayConfig');
                }
                if (asked !== this._connectorsAsked)
                    return;
                if (state) {
                    const connectors = this._connectorsOf(state);
                    announce ||= connectors.join() !== this._connectors.join();
                    this._connectors = connectors;
                }
                if (announce)
                    this._emit('MonitorsChanged');
            }));
    }

    _connectorsOf(state) {
        const manager = this._global.backend.get_monitor_manager();
        const connectors = [];
        // (u serial, a((ssss)a(...)a{sv}) monitors, ...): the first field of each monitor's spec
        const monitors = state.get_child_value(1);
        for (let i = 0; i < monitors.n_children(); i++) {
            const connector = monitors.get_child_value(i).get_child_value(0).get_child_value(0).unpack();
            const index = manager.get_monitor_for_connector(connector);
            // a mirrored monitor shares its index with the first one
            if (index >= 0 && !connectors[index])
                connectors[index] = connector;
        }
        return connectors;
    }
};
