#pragma once

#include <QObject>

namespace quillamore {

// The system events the controller follows, each delivered once on the main thread.
class Notifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void willSleep();
    void didWake();
    void screensDidSleep();
    void screensDidWake();
    void sessionDidResignActive();
    void sessionDidBecomeActive();
    void screenIsLocked();
    void screenIsUnlocked();
    // `secondsAgo`: how long before this report the change began (a platform may gather a burst of
    // events before it reports); the settle delay counts from then.
    void screenParametersChanged(double secondsAgo = 0);
    // A display went away and came back (or changed and changed back) within one gathered burst: the
    // screens compare equal, but the window manager may have moved windows off it meanwhile.
    void screensBlinked(double secondsAgo = 0);
    // Window access or the login session's state may have changed: the controller's tick reads them again.
    void accessMayHaveChanged();
    // A window scan could read otherwise than before: Accessibility::windowsGeneration rose.
    void windowsMayHaveChanged();
};

} // namespace quillamore
