// Quillamore's GNOME Shell extension: exports org.quillamore.Shell1 (data/org.quillamore.Shell1.xml)
// while enabled.
//
// The form GNOME 43 and 44 load: init() returning an object with enable() and disable(), modules through
// `imports`. service.js gets everything handed in, so that both forms share it.
/* exported init */

const {Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {QuillamoreService} = Me.imports.service;

class Extension {
    constructor() {
        this._service = null;
    }

    enable() {
        const [, xml] = Me.dir.get_child('org.quillamore.Shell1.xml').load_contents(null);
        this._service = new QuillamoreService({
            Gio, GLib, Meta, Shell, Main, global,
            interfaceXml: new TextDecoder().decode(xml),
        });
        this._service.start();
    }

    disable() {
        this._service?.stop();
        this._service = null;
    }
}

function init() {
    return new Extension();
}
