#pragma once

#include "kit/ActionRules.h"
#include "model/Profile.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillamore {

// What the menu shows and lets the user do, worked out from the controller's state. The menu re-reads the
// controller on every change and asks these again; nothing here is kept.
namespace menu {

// Moving the focused window needs access, a live session, no run in progress and a window to move.
bool canPlace(bool trusted, bool suspended, bool acting, bool hasFocusedWindow);
// Saving, restoring and the layout commands: the settings window offers them too.
using kit::canAct;
using kit::canRestoreApps;

// Where a restore would put the current layout's windows on these displays; windows whose display is
// not connected are left out.
QList<SavedWindow> projectedWindows(const std::optional<Profile>& current, const QList<Display>& displays);

using kit::AppNameRule;
using kit::SavedApp;
using kit::savedApps;

// Why the typed name cannot become a pinned layout of the current setup, or nothing.
std::optional<QString> pinNameError(const QString& draft, const std::optional<Profile>& current);
// The error under the naming field: none while nothing at all is typed.
std::optional<QString> shownPinNameError(const QString& draft, const std::optional<Profile>& current);

// The line above the display map.
QString caption(const std::optional<QString>& focusedApp, bool trusted);

// The status line: a storage problem first, then the last result; nothing when both are empty.
std::optional<QString> statusLine(const std::optional<QString>& storeError, const QString& message);

struct DisplayButton {
    QString id;
    QString title;   // "2 · DELL U2720Q"
    QString toolTip; // the display's name

    friend bool operator==(const DisplayButton&, const DisplayButton&) = default;
};
// One button per display in desk order, numbered from 1 like the map's badges.
QList<DisplayButton> displayButtons(const QList<Display>& displays,
                                    const std::function<QString(const Display&)>& name);

struct PinRow {
    QUuid id;
    QString name;
    QString toolTip;
    bool enabled = true; // a pinned layout without windows has nothing to restore

    friend bool operator==(const PinRow&, const PinRow&) = default;
};
QList<PinRow> pinRows(const std::optional<Profile>& current);

// Rows of 27 points, 2 apart: four show before the list scrolls.
constexpr int pinRowHeight = 27;
constexpr int pinRowPitch = 29;
constexpr int pinRowsShown = 4;
int pinListHeight(qsizetype pins);

QString pauseToolTip(bool automatic);

} // namespace menu

} // namespace quillamore
