#pragma once

#include "model/Profile.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QString>

#include <functional>

namespace quillamore {

// What the automation did and why, for a user finding out why a window did not come back. Quiet unless
// switched on (QT_LOGGING_RULES="quillamore.*.debug=true"); window titles never appear at info level.
Q_DECLARE_LOGGING_CATEGORY(logCapture)
Q_DECLARE_LOGGING_CATEGORY(logRestore)
Q_DECLARE_LOGGING_CATEGORY(logDisplays)
Q_DECLARE_LOGGING_CATEGORY(logSession)

// Setups and displays in the log, named as the user sees them rather than by their ids.
namespace logNames {

// A display as the settings window lists it, "number · name · W × H", numbered in desk order among
// `displays` and named by the user's name for its id, else the platform's. A display that is not among
// them goes by the user's name, else by its id.
std::function<QString(const QString& displayId)> displays(const QList<Display>& displays,
                                                          const QMap<QString, QString>& userNames);
// Every display so, in desk order, in parentheses; nothing without displays.
QString listed(const QList<Display>& displays, const QMap<QString, QString>& userNames);

// Each setup by its label (the user's name for it, else its one display's name, else "N-display setup"),
// followed by its key when another of them or another saved setup would read the same.
QStringList setups(const QList<QList<Display>>& setups, const Profiles& profiles);
QString setup(const QList<Display>& displays, const Profiles& profiles);

} // namespace logNames

} // namespace quillamore
