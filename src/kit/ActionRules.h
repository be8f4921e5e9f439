#pragma once

#include "model/Profile.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace quillamore {

// When the commands that both the menu and the settings window offer may run, and what they run on.
namespace kit {

// Saving, restoring and the layout commands wait while a run is in progress or the session is away.
bool canAct(bool acting, bool suspended);
// "Restore one app" needs saved windows to pick from.
bool canRestoreApps(const std::optional<Profile>& current);

struct SavedApp {
    QString id;   // the window class
    QString name; // what the user sees

    friend bool operator==(const SavedApp&, const SavedApp&) = default;
};
// The shown name of an application, or nothing when it is not installed.
using AppNameRule = std::function<std::optional<QString>(const QString& id)>;
// One entry per application of the current layout, by name as a file manager sorts: letter case aside,
// runs of digits by value, in the user's locale. An application without a name is listed under its
// identifier.
QList<SavedApp> savedApps(const std::optional<Profile>& current, const AppNameRule& name,
                          const QLocale& locale = QLocale());

} // namespace kit

} // namespace quillamore
