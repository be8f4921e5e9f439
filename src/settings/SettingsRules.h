#pragma once

#include "controller/Pane.h"
#include "model/Profile.h"
#include "platform/LoginItem.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

namespace quillamore {

// What the settings window shows and lets the user do, worked out from the controller's state and the
// setup the user picked. The window asks these again on every change of the controller; nothing here is
// kept.
namespace settings {

// ---- panes

inline constexpr std::array<Pane, 3> allPanes = {Pane::setups, Pane::layouts, Pane::general};
// Also the pane's title.
QString paneName(Pane pane);
QString paneSymbol(Pane pane);

// ---- the setup the panes show

// The setup picked while it still has a profile, else the connected setup.
QString selectedID(const std::optional<QString>& selected, const Profiles& profiles,
                   const QList<Display>& displays);
std::optional<Profile> profile(const QString& selectedID, const Profiles& profiles);
// The connected displays for the connected setup, else the saved displays of the setup's layout.
QList<Display> screens(const QString& selectedID, const Profiles& profiles, const QList<Display>& displays);

struct SetupEntry {
    QString key;
    QString text;

    friend bool operator==(const SetupEntry&, const SetupEntry&) = default;
};
// Only the layouts pane and the setups pane pick a setup, and only once there is one to pick.
bool showsSetupPicker(Pane pane, const Profiles& profiles);
// The connected setup first while it has no profile (under `setupName`), then every saved setup by label
// and key; the connected one is marked.
QList<SetupEntry> setupEntries(const Profiles& profiles, const QList<Display>& displays,
                               const QString& setupName);

// ---- texts

// "3 saved windows · <date and time in the user's format>".
QString savedWindowsLine(const Profile& profile, const QLocale& locale,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());
// "DELL U2720Q · 2560 × 1440": the platform's name and the frame's size in whole points.
QString displayCaption(const Display& display);
// The user's name for the display, or empty when there is none.
QString storedDisplayName(const QMap<QString, QString>& names, const QString& displayId);

// ---- what may be done

// Only a change of the stored name is worth a rename.
bool canRename(const QString& name, const std::optional<Profile>& profile);
bool canSaveDisplayName(const QString& draft, const QString& saved);
// The cards go on the connected displays: never for a setup that is not connected, nor while away.
bool canIdentify(const QString& selectedID, const QList<Display>& displays, bool suspended);
bool canSaveFirstLayout(bool acting);
bool showsManageLayouts(const std::optional<Profile>& profile);

// A login item that waits for the user's approval is on as far as the user is concerned.
bool loginSwitchOn(LoginItem::Status status);
bool showsLoginApproval(LoginItem::Status status);

} // namespace settings

} // namespace quillamore
