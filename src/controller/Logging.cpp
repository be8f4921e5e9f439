#include "controller/Logging.h"

namespace quillamore {

Q_LOGGING_CATEGORY(logCapture, "quillamore.capture", QtWarningMsg)
Q_LOGGING_CATEGORY(logRestore, "quillamore.restore", QtWarningMsg)
Q_LOGGING_CATEGORY(logDisplays, "quillamore.displays", QtWarningMsg)
Q_LOGGING_CATEGORY(logSession, "quillamore.session", QtWarningMsg)

} // namespace quillamore
