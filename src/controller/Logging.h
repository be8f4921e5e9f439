#pragma once

#include <QLoggingCategory>

namespace quillamore {

// What the automation did and why, for a user finding out why a window did not come back. Quiet unless
// switched on (QT_LOGGING_RULES="quillamore.*.debug=true"); window titles never appear at info level.
Q_DECLARE_LOGGING_CATEGORY(logCapture)
Q_DECLARE_LOGGING_CATEGORY(logRestore)
Q_DECLARE_LOGGING_CATEGORY(logDisplays)
Q_DECLARE_LOGGING_CATEGORY(logSession)

} // namespace quillamore
