#pragma once

#include "platform/Remote.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QString>

#include <optional>

namespace quillamore {

class SingleInstance;

// org.quillamore.Quillamore on the single instance's object: what a key binding or a script may ask of
// the running program. Each method answers when its operation has ended, with the message the menu
// shows, or with the error org.quillamore.Quillamore.Error.Refused and the reason. Only the session bus
// carries it, so only the same user reaches it. data/org.quillamore.Quillamore.xml describes it.
class RemoteAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillamore.Quillamore")
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(bool Automatic READ automatic)
    Q_PROPERTY(QString SetupName READ setupName)
public:
    static inline const QString refusedError = QStringLiteral("org.quillamore.Quillamore.Error.Refused");

    explicit RemoteAdaptor(SingleInstance* instance);

    // The program to ask; until it is set, every request is refused as still starting.
    void setRemote(Remote* remote);
    // Announces the properties that changed since the last call with PropertiesChanged.
    void publishChanges();

    QString status() const;
    bool automatic() const;
    QString setupName() const;

public slots:
    void Activate();
    QString SaveLayout(const QDBusMessage& message);
    QString RestoreLayout(const QDBusMessage& message);
    QString RestorePin(const QString& name, const QDBusMessage& message);
    QString SavePin(const QString& name, const QDBusMessage& message);
    QString Undo(const QDBusMessage& message);
    QString MoveFocusedWindow(int displayNumber, const QDBusMessage& message);
    QString Identify(const QDBusMessage& message);
    QString SetAutomatic(bool on, const QDBusMessage& message);
    QString OpenSettings(const QDBusMessage& message);
    QString ListSetups(const QDBusMessage& message);
    QString ListPins(const QDBusMessage& message);

private:
    QString run(const RemoteRequest& request, const QDBusMessage& message);

    SingleInstance* m_instance;
    Remote* m_remote = nullptr;
    std::optional<QVariantMap> m_published;
};

} // namespace quillamore
