#pragma once

#include "model/WindowState.h"
#include "platform/Accessibility.h"
#include "platform/Edid.h"
#include "platform/Screens.h"
#include "platform/ScreenSpace.h"
#include "platform/WindowOwners.h"
#include "platform/Workspace.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <optional>

// What our KWin script reports and what it is asked to do, as JSON texts. Frames are in KWin's layout
// (logical pixels, y down, origin at the top-left of the whole layout). A report that does not read as a
// whole is a failed read: nothing, never a shorter list.
namespace quillamore::kwin {

struct ScriptWindow {
    QString id; // KWin's internal id, stable for the window's life
    qint32 pid = 0;
    QString resourceClass;
    QString resourceName;
    QString desktopFile;
    QString caption;
    PixelRect frame;
    QString output;
    WindowState state;
    bool moving = false; // the user is moving or resizing it now

    // The class part of its WM_CLASS (a Wayland client's app id), else its desktop file's name.
    std::optional<QString> bundleIdentifier() const;
    friend bool operator==(const ScriptWindow&, const ScriptWindow&) = default;
};

struct ScriptOutput {
    QString name; // the connector: "DP-1", "Virtual-0"
    QString manufacturer;
    QString model;
    QString serial;
    PixelRect geometry;
    PixelRect workArea;
    double scale = 1;
    friend bool operator==(const ScriptOutput&, const ScriptOutput&) = default;
};

struct Report {
    QList<ScriptWindow> windows; // in KWin's stacking order
    QList<ScriptOutput> outputs; // KWin's output order: the first is the primary
    QString active;              // the focused window's id, empty when none of the listed has the focus
    int desktops = 0;
    bool unsupported = false; // a KWin whose scripting names are not the ones the script knows
    friend bool operator==(const Report&, const Report&) = default;
};

std::optional<Report> readReport(const QByteArray& json);

// What a report changes of the one before it (none before the first).
struct ReportChange {
    bool windows = false; // a window scan could read otherwise: a window, its place, the focus, the outputs
    bool outputs = false; // the outputs differ
    bool outputLeft = false; // one of the outputs before is missing
    bool access = false;     // the first report, or the script's support turned
    friend bool operator==(const ReportChange&, const ReportChange&) = default;
};
ReportChange reportChange(const std::optional<Report>& before, const Report& after);

// What KWin says of the monitor (its EDID's maker, model and serial) as the identity rule takes it; the
// connector alone when KWin knows none of them.
DisplaySource displaySource(const ScriptOutput& output);
// The persistent ids of the outputs connected together, in their order.
QStringList displayIds(const QList<ScriptOutput>& outputs);

// The screen list in the y-up screen space, the primary first, with the id of every display number (the
// number of its id).
struct ScreenList {
    QList<Screen> screens;
    std::map<quint32, QString> ids;
};
ScreenList screenList(const QList<ScriptOutput>& outputs);

// One request of a batch: the window's id, its frame in KWin's layout and, when given, its state.
struct Placement {
    QString id;
    PixelRect frame;
    std::optional<WindowState> state;
};

// The answer to the script's call for work that carries a batch.
QByteArray batchWork(quint64 batch, const QList<Placement>& placements);
// The batch number and the script's codes of an Applied call; nothing when it does not read.
struct Applied {
    quint64 batch = 0;
    QList<int> codes;
};
std::optional<Applied> readApplied(const QByteArray& json);
// The script's code for one request as the answer to a move.
ax::Error placementAnswer(int code);

// Whether a window shows what it was asked: the states named and, for a window in none of them, the frame.
bool shows(const ScriptWindow& window, const Placement& asked);

// The process a window belongs to; a window whose process KWin does not know stands alone, under a key
// no process has.
qint64 processKey(const ScriptWindow& window);

// The owners of the listed windows, grouped by process in the order of their first window, each a regular
// application whose bundle identifier is its first window's that has one.
QList<WindowOwner> windowOwners(const Report& report);

} // namespace quillamore::kwin
