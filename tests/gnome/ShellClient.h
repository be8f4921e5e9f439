#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quillamore::gnome {

// A window as org.quillamore.Shell1.GetWindows lists it.
struct ShellWindow {
    quint64 id = 0;
    qint32 pid = -1;
    QString wmClass;
    QString wmClassInstance;
    QString appId;
    QString title;
    QRect frame;
    qint32 monitor = -1;
    bool maximizedHorizontally = false;
    bool maximizedVertically = false;
    bool fullscreen = false;
    bool minimized = false;
    qint32 workspace = -1;
    bool onAllWorkspaces = false;
    QString clientType;
    bool focused = false;
    QStringList keys; // every key the entry had
};

// A monitor as GetMonitors lists it.
struct ShellMonitor {
    QString connector;
    QRect geometry;
    QRect workArea;
    bool primary = false;
    double scale = 0;
};

// One request of ApplyFrames.
struct FrameRequest {
    quint64 id = 0;
    QRect frame;
    QVariantMap state;
};

// The extension's interface, called synchronously on a connection of the caller's.
class ShellClient {
public:
    explicit ShellClient(QDBusConnection bus);

    // false when the call got no answer
    bool ok() const { return m_ok; }
    QString lastError() const { return m_lastError; }

    quint32 version();
    QList<ShellWindow> windows();
    // The process's window, once the shell lists it with a size; nothing if it does not in time.
    std::optional<ShellWindow> listedWindow(qint64 pid, int timeoutMs = 15000);
    quint64 focusedWindow();
    QList<ShellMonitor> monitors();
    QList<int> applyFrames(const QList<FrameRequest>& requests);

private:
    QDBusMessage call(const QString& method, const QVariantList& arguments = {});

    QDBusConnection m_bus;
    bool m_ok = true;
    QString m_lastError;
};

// Records the extension's signals as they arrive, with the window id where they carry one.
class ShellSignals : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        quint64 id = 0;
        QRect frame;        // WindowUpdated's
        QList<quint64> ids; // StackingChanged's
    };

    explicit ShellSignals(QDBusConnection bus);
    bool isConnected() const { return m_connected; }

    const QList<Entry>& entries() const { return m_entries; }
    void clear() { m_entries.clear(); }
    bool has(const QString& name, quint64 id = 0) const;
    int count(const QString& name, quint64 id = 0) const;
    // Where the first such signal is in entries(); -1 when none came.
    qsizetype indexOf(const QString& name, quint64 id = 0) const;

private slots:
    void received(const QDBusMessage& message);

private:
    QList<Entry> m_entries;
    bool m_connected = true;
};

} // namespace quillamore::gnome

Q_DECLARE_METATYPE(quillamore::gnome::FrameRequest)
