#include "platform/kwin/KwinPlatform.h"

#include <QDir>
#include <QTimer>

namespace quillamore {

KwinPlatform::KwinPlatform(Notifications& notifications, QString scriptPath, QDBusConnection bus)
    : m_scriptPath(std::move(scriptPath))
    , m_bridge(std::make_unique<kwin::ScriptBridge>(bus))
    , m_screens(std::make_unique<KwinScreens>(*m_bridge))
    , m_accessibility(std::make_unique<KwinAccessibility>(*m_bridge))
    , m_workspace(std::make_unique<KwinWorkspace>(*m_bridge))
    // the same gathering as on the other desktops: KWin's burst of changes makes one comparison
    , m_changes(*m_screens, notifications, std::chrono::milliseconds(300), std::chrono::milliseconds(500))
    , m_notifications(notifications)
    , m_kwinWatcher(kwin::kwinService, bus, QDBusServiceWatcher::WatchForOwnerChange) {
    connect(m_bridge.get(), &kwin::ScriptBridge::reported, this, &KwinPlatform::reported);
    connect(m_bridge.get(), &kwin::ScriptBridge::loadedChanged, this, &KwinPlatform::loadedChanged);
    connect(&m_kwinWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &KwinPlatform::kwinOwnerChanged);
    m_bridge->load(m_scriptPath);
    // the outputs of the first report are the ones the first change is judged against
    m_bridge->waitForReport(0, std::chrono::milliseconds(1500));
    m_changes.start();
}

KwinPlatform::~KwinPlatform() {
    // the bridge unloads the script as it ends, after the parts the announcements would have read
    m_bridge->disconnect(this);
}

QString KwinPlatform::installedScript(const QString& binaryFolder) {
    return QDir::cleanPath(binaryFolder + QStringLiteral("/../share/quillamore/kwin/quillamore.js"));
}

void KwinPlatform::reported(kwin::ReportChange change) {
    if (change.outputLeft)
        m_changes.monitorLeft();
    if (change.outputs)
        m_changes.eventCame();
    if (change.access)
        emit m_notifications.accessMayHaveChanged();
    if (change.windows)
        emit m_notifications.windowsMayHaveChanged();
}

void KwinPlatform::loadedChanged() {
    // from the event loop: the first load comes before the controller listens
    QTimer::singleShot(0, &m_notifications, &Notifications::accessMayHaveChanged);
    QTimer::singleShot(0, &m_notifications, &Notifications::windowsMayHaveChanged);
}

void KwinPlatform::kwinOwnerChanged(const QString&, const QString& oldOwner, const QString& newOwner) {
    // the script went with the KWin that left; a KWin that started again knows nothing of it
    if (!oldOwner.isEmpty())
        m_bridge->lost();
    if (!newOwner.isEmpty())
        m_bridge->load(m_scriptPath);
}

} // namespace quillamore
