#pragma once

#include <QObject>

namespace quillamore {

// One running Quillamore per user session: the running program owns the session-bus name
// org.quillamore.Quillamore; a later launch asks it to show itself and leaves.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillamore.Quillamore")
public:
    using QObject::QObject;
    ~SingleInstance() override;

    // True when this process now owns the name, or when there is no session bus to ask (then nothing
    // can be enforced and the program runs anyway).
    bool claim();
    // Asks the program that owns the name to show itself.
    static void activateRunning();

public slots:
    Q_SCRIPTABLE void Activate();

signals:
    // Another launch asked this program to show itself.
    void activated();

private:
    bool m_owned = false;
};

} // namespace quillamore
