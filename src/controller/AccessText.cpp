/*
 * Two functions turn the reported state of the GNOME Shell extension into translated text for the
 * user. Both switch over the same states: extensionRefusal() returns one sentence saying why
 * windows cannot be reached, while extensionHelp() joins a fixed introduction, a cause with its
 * remedy, and a fixed closing sentence. Nothing is stored, so each text depends only on the status
 * passed in and the translation in use.
 */
#include "controller/AccessText.h"

#include <QCoreApplication>

namespace quillamore::access {

namespace {

// Free functions have no tr() of their own; this type lends them one with the translation context
// "Access".
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Access)
};

using State = ExtensionStatus::State;

// The result is set into the middle of a longer sentence, so the fallback for an empty version
// starts in lower case. A version "46" gives "GNOME Shell 46".
QString shellName(const ExtensionStatus& status) {
    return status.shellVersion.isEmpty() ? Text::tr("this GNOME Shell")
                                         : Text::tr("GNOME Shell %1").arg(status.shellVersion);
}

} // namespace

QString extensionRefusal(const ExtensionStatus& status) {
    switch (status.state) {
    case State::outOfDate:
        return Text::tr("Quillamore cannot read or move windows here: its GNOME Shell extension is made for "
                        "another version of GNOME Shell, and %1 does not run it.")
            .arg(shellName(status));
    case State::error:
        return Text::tr("Quillamore cannot read or move windows here: its GNOME Shell extension failed to "
                        "start.");
    case State::notInstalled:
        return Text::tr("Quillamore cannot read or move windows here: GNOME Shell has not loaded its "
                        "extension yet.");
    case State::enabled:
        return Text::tr("Quillamore cannot read or move windows here: its GNOME Shell extension is enabled "
                        "but does not answer.");
    // Both states leave the switch for the sentence after it, which also serves as the answer for
    // a value without a case.
    case State::disabled:
    case State::unknown:
        break;
    }
    return Text::tr("Quillamore cannot read or move windows here: it needs its GNOME Shell extension, which "
                    "is not enabled.");
}

// The switch has no default, so a state added later without a case would leave the middle part
// empty between two spaces.
QString extensionHelp(const ExtensionStatus& status) {
    const QString how =
        Text::tr("In GNOME on Wayland, Quillamore reads and moves windows through its own GNOME "
                 "Shell extension.");
    QString what;
    switch (status.state) {
    // The sentence holds %1 twice; the single arg() call fills in both places.
    case State::outOfDate:
        what = Text::tr("The extension installed is made for another version of GNOME Shell, so %1 does not "
                        "run it, although it is turned on. Click “Check…” beside “Window access”: Quillamore "
                        "puts the one made for %1 in your extensions folder. Then log out and back in.")
                   .arg(shellName(status));
        break;
    // The reported error is quoted only when there is one, so the user does not see an empty pair
    // of quotation marks.
    case State::error:
        what = status.error.isEmpty()
                   ? Text::tr("GNOME Shell could not start the extension. Turn it off and on again in the "
                              "Extensions app, or log out and back in.")
                   : Text::tr("GNOME Shell could not start the extension: “%1”. Turn it off and on again in "
                              "the Extensions app, or log out and back in.")
                         .arg(status.error);
        break;
    case State::notInstalled:
        what = Text::tr("GNOME Shell has not loaded it: it finds a newly installed extension only when it "
                        "starts. Log out and back in, then turn on “Quillamore” in the Extensions app.");
        break;
    case State::enabled:
        what =
            Text::tr("GNOME Shell runs the extension, but it does not answer yet. Wait a moment, or turn it "
                     "off and on again in the Extensions app.");
        break;
    case State::disabled:
    case State::unknown:
        what =
            Text::tr("Turn on extensions and “Quillamore” in the Extensions app. If it isn’t listed there, "
                     "log out and back in: GNOME Shell finds a newly installed extension only when it "
                     "starts.");
        break;
    }
    return how + u' ' + what + u' ' + Text::tr("Once the extension runs, access follows by itself.");
}

} // namespace quillamore::access
