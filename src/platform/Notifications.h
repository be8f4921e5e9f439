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
    void screenParametersChanged();
};

} // namespace quillamore
