#pragma once

#include "model/WindowState.h"
#include "platform/Accessibility.h"
#include "platform/DisplayNumber.h"
#include "platform/Edid.h"
#include "platform/Screens.h"
#include "platform/ScreenSpace.h"
#include "platform/WindowOwners.h"
#include "platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>

// What GNOME Shell and mutter say about windows and monitors, read from their D-Bus replies. The replies
// come here as plain values (structures and arrays as lists, dictionaries as maps, variants unwrapped),
// so recorded replies feed the same reading as live ones. A reply that does not read as a whole is a
// failed read: nothing, never a shorter list.
namespace quillamore::gnome {

// One window as the Shell extension lists it; frames in mutter's stage coordinates (y down, origin at the
// top-left of the whole layout), the outer frame with the server-side decorations.
struct ShellWindow {
    quint64 id = 0; // mutter never gives an id twice in one session
    qint32 pid = -1;
    QString wmClass;
    QString wmClassInstance;
    QString appId;
    QString title;
    QString clientType; // "wayland" or "x11"
    PixelRect frame;
    int monitor = -1;
    WindowState state;
    bool focused = false;

    // The process the window belongs to; a window whose process mutter does not know stands alone.
    qint64 processKey() const;
    // The class part of its WM_CLASS (a Wayland client's app id), else the Shell's application id.
    std::optional<QString> bundleIdentifier() const;
    friend bool operator==(const ShellWindow&, const ShellWindow&) = default;
};

// org.gnome.Shell.Extensions.GetExtensionInfo's reply for the extension (a{sv}, empty for an extension
// GNOME Shell does not know), with the shell's ShellVersion.
ExtensionStatus extensionStatus(const QVariant& info, const QString& shellVersion);

// GetWindows' reply (aa{sv}).
std::optional<QList<ShellWindow>> shellWindows(const QVariant& reply);
// One window's dictionary.
std::optional<ShellWindow> shellWindow(const QVariantMap& entry);

// The state keys of one ApplyFrames request. Without a state the window only leaves a maximized or
// full-screen state to stand at its frame, and keeps the rest.
QVariantMap frameStateKeys(const std::optional<WindowState>& state);
// Whether the window shows what a request asked: the maximized, full-screen and minimized flags it names
// and, for a window in none of them, the frame (stage coordinates).
bool frameShows(const ShellWindow& window, const PixelRect& frame, const QVariantMap& stateKeys);
// ApplyFrames' code for one request as the answer to a move.
ax::Error frameAnswer(int code);

// The owners of the listed windows, grouped by process in the order of their first window. Every listed
// window is one a user places, so every owner is a regular application; the bundle identifier is its
// first window's that has one.
using RunningWindowOwner = WindowOwner;
QList<RunningWindowOwner> runningApplications(const QList<ShellWindow>& windows);

// One monitor as the Shell extension lists it: its layout rectangle and the work area of the active
// workspace on it, in stage coordinates.
struct ShellMonitor {
    QString connector;
    PixelRect geometry;
    PixelRect workArea;
    bool primary = false;
    double scale = 1;
    friend bool operator==(const ShellMonitor&, const ShellMonitor&) = default;
};

// GetMonitors' reply (a(siiiiiiiiid)), in the Shell's order.
std::optional<QList<ShellMonitor>> shellMonitors(const QVariant& reply);

// The monitors as mutter's GetCurrentState lays them out, for when the extension does not answer: the
// logical monitors' rectangles (a mode's size, divided by the scale in the logical layout mode, turned
// for a rotated one) as geometry and as work area, since the panels are not known.
std::optional<QList<ShellMonitor>> logicalMonitors(const QVariant& currentState);

// Who a monitor is, as mutter's display configuration names it.
struct MonitorIdentity {
    QString connector;            // "HDMI-1", "DP-2", "Meta-0"
    QString vendor;               // the EDID manufacturer id, "unknown" without an EDID
    QString product;              // the EDID monitor name, else its product code as 0x%04x
    QString serial;               // the EDID serial text, else its serial number as 0x%08x
    std::optional<EdidInfo> edid; // the EDID block itself, when mutter hands it out
    friend bool operator==(const MonitorIdentity&, const MonitorIdentity&) = default;

    // The EDID identity the X11 side reads from the same block; from the names alone it is the same
    // whenever the EDID has no monitor-name descriptor (the names then carry every field).
    DisplaySource source() const;
    // Its id when no monitor connected with it shares its identity.
    QString displayUuid() const { return displayIds({source()}).front(); }
    // The EDID monitor name, else the connector, as on X11.
    QString localizedName() const;
};

// The connected monitors of org.gnome.Mutter.DisplayConfig.GetCurrentState, with the EDID blocks that
// GetResources gives for the same connectors (empty or absent where it has none).
std::optional<QList<MonitorIdentity>> monitorIdentities(const QVariant& currentState,
                                                        const QVariant& resources = {});

// A display number for a connector that stays the same for the same connector on every run (mutter has
// no X output ids to hand out); never zero.
using quillamore::displayNumber;

// The screen list in the y-up screen space, the primary first, with the id of every display number it
// names. Nothing when a monitor has no identity (the two reads crossed a change of monitors).
struct ScreenList {
    QList<Screen> screens;
    std::map<quint32, QString> uuids;
    QHash<QString, QString> formerIds; // what older versions called them, see Screens::formerIds
};
std::optional<ScreenList> screenList(const QList<ShellMonitor>& monitors,
                                     const QList<MonitorIdentity>& identities);

} // namespace quillamore::gnome
