#pragma once

#include "platform/kwin/KwinAccessibility.h"
#include "platform/kwin/KwinScreens.h"
#include "platform/kwin/KwinWorkspace.h"
#include "platform/kwin/ScriptBridge.h"
#include "platform/Notifications.h"
#include "platform/ScreenChanges.h"

#include <QDBusServiceWatcher>
#include <QObject>

#include <memory>

namespace quillamore {

// KDE Plasma on Wayland: windows and outputs through our KWin script, which KWin runs while the program
// does. Built on the main thread; output changes in the script's reports become screenParametersChanged
// (or screensBlinked when the outputs came back as they were) on `notifications`, a report a window scan
// could read otherwise windowsMayHaveChanged, the script coming or going accessMayHaveChanged, and the
// script is loaded again when KWin starts again.
class KwinPlatform : public QObject {
    Q_OBJECT
public:
    KwinPlatform(Notifications& notifications, QString scriptPath,
                 QDBusConnection bus = QDBusConnection::sessionBus());
    ~KwinPlatform() override;

    // Where the installed script is, beside the program's binary folder.
    static QString installedScript(const QString& binaryFolder);

    Screens& screens() { return *m_screens; }
    KwinAccessibility& accessibility() { return *m_accessibility; }
    Workspace& workspace() { return *m_workspace; }
    kwin::ScriptBridge& bridge() { return *m_bridge; }

    // How long reports are gathered before the screens are compared.
    void setSettleInterval(int milliseconds) { m_changes.setSettleInterval(milliseconds); }

private:
    void reported(kwin::ReportChange change);
    void loadedChanged();
    void kwinOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

    QString m_scriptPath;
    std::unique_ptr<kwin::ScriptBridge> m_bridge;
    std::unique_ptr<KwinScreens> m_screens;
    std::unique_ptr<KwinAccessibility> m_accessibility;
    std::unique_ptr<KwinWorkspace> m_workspace;
    ScreenChanges m_changes;
    Notifications& m_notifications;
    QDBusServiceWatcher m_kwinWatcher;
};

} // namespace quillamore
