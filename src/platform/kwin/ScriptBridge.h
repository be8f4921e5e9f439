#pragma once

#include "platform/kwin/ScriptFacts.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace quillamore::kwin {

inline const QString kwinService = QStringLiteral("org.kde.KWin");
inline const QString scriptName = QStringLiteral("quillamore");
inline const QString bridgePath = QStringLiteral("/org/quillamore/KWin");
inline const QString bridgeInterface = QStringLiteral("org.quillamore.KWin1");

class ScriptBridge;

// The object on the bus, on the bridge's thread: checks the sender, then hands each call to the bridge.
class ScriptEndpoint : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillamore.KWin1")
public:
    explicit ScriptEndpoint(ScriptBridge& bridge)
        : m_bridge(bridge) {}

public slots:
    Q_SCRIPTABLE void Report(const QString& json);
    Q_SCRIPTABLE QString NextWork(const QString& asking);
    Q_SCRIPTABLE void Applied(const QString& json);

private:
    bool fromKwin();

    ScriptBridge& m_bridge;
    QString m_kwinOwner;
};

// The object our KWin script calls, org.quillamore.KWin1 at /org/quillamore/KWin on the program's
// connection. The script reports the windows and outputs, asks for work with a call that is answered
// once there is some, and says what it applied. Only the connection that owns org.kde.KWin is heard:
// anything else gets an AccessDenied error and changes nothing.
//
// It answers on a thread of its own, so the worker and the main thread may wait for the script; its
// public functions may be called from any thread.
class ScriptBridge : public QObject {
    Q_OBJECT
public:
    explicit ScriptBridge(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScriptBridge() override;
    ScriptBridge(const ScriptBridge&) = delete;
    ScriptBridge& operator=(const ScriptBridge&) = delete;

    // Takes the object path, then has KWin load and run the script at `scriptPath` (a copy left by a
    // program that did not end cleanly is unloaded first). False when KWin did not take it.
    bool load(const QString& scriptPath);
    // Tells the script to stop asking and has KWin unload it.
    void unload();
    // KWin went away, and the script with it: nothing is known until a new one reports.
    void lost();
    bool loaded() const;

    // The script's last report, and how many it has sent.
    std::optional<Report> report() const;
    quint64 reports() const;
    // Rises with every report a window scan could read otherwise than the one before, together with it.
    quint64 windowsGeneration() const;
    // Waits until a report later than `after` came, at most `timeout`.
    bool waitForReport(quint64 after, std::chrono::milliseconds timeout) const;

    // Hands the script a batch and waits for its codes, one per placement; nothing when it did not answer
    // in time (a batch it had not yet taken is then withdrawn).
    std::optional<QList<int>> apply(const QList<Placement>& placements, std::chrono::milliseconds timeout);

    QDBusConnection connection() const { return m_bus; }

signals:
    // A report came, and what it changed.
    void reported(kwin::ReportChange change);
    // The script was loaded or unloaded.
    void loadedChanged();

private:
    friend class ScriptEndpoint;
    void reportCame(const QByteArray& json);
    void workAsked(const QDBusMessage& call);
    void appliedCame(const QByteArray& json);
    // Answers the held call for work with `work`, when one is held; under the lock.
    bool sendLocked(const QByteArray& work);

    QDBusConnection m_bus;
    QThread m_thread;
    ScriptEndpoint* m_endpoint = nullptr; // lives on m_thread

    mutable std::mutex m_mutex; // guards everything below
    mutable std::condition_variable m_changed;
    bool m_loaded = false;
    std::optional<Report> m_report;
    quint64 m_reports = 0;
    quint64 m_windowsGeneration = 1;
    std::optional<QDBusMessage> m_held;
    std::deque<std::pair<quint64, QByteArray>> m_work;
    quint64 m_batch = 0;
    std::map<quint64, QList<int>> m_applied;
};

} // namespace quillamore::kwin
