// Quillamore's GNOME Shell extension: exports org.quillamore.Shell1 (data/org.quillamore.Shell1.xml)
// while enabled.
//
// The form GNOME 45 and later load: an ES module whose default export extends Extension. The service is
// the same file the 43/44 form loads (service.js), with an export added as it is installed.

import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {QuillamoreService} from './service.js';

export default class QuillamoreExtension extends Extension {
    enable() {
        const [, xml] = this.dir.get_child('org.quillamore.Shell1.xml').load_contents(null);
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
