#pragma once

#include "platform/Remote.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QString>

#include <optional>

namespace quillamore {

class SingleInstance;

// On the bus a setup is (key, label, current, windows), a pin (name, windows, saved), the date as ISO 8601
// local time with its offset.
QDBusArgument& operator<<(QDBusArgument& argument, const RemoteSetup& setup);
const QDBusArgument& operator>>(const QDBusArgument& argument, RemoteSetup& setup);
QDBusArgument& operator<<(QDBusArgument& argument, const RemotePin& pin);
const QDBusArgument& operator>>(const QDBusArgument& argument, RemotePin& pin);

// org.quillamore.Quillamore on the single instance's object: what a key binding or a script may ask of
// the running program. Each method answers when its operation has ended, with the message the menu
// shows, or with the error org.quillamore.Quillamore.Error.Refused and the reason. Only the session bus
// carries it, so only the same user reaches it. data/org.quillamore.Quillamore.xml describes it.
class RemoteAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillamore.Quillamore")
    // what the bus tells callers, with the arguments' names: keep it as data/org.quillamore.Quillamore.xml
    // clang-format off
    Q_CLASSINFO("D-Bus Introspection", ""
        "  <interface name=\"org.quillamore.Quillamore\">\n"
        "    <method name=\"Activate\"/>\n"
        "    <method name=\"SaveLayout\">\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"RestoreLayout\">\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"RestorePin\">\n"
        "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"SavePin\">\n"
        "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"Undo\">\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"MoveFocusedWindow\">\n"
        "      <arg name=\"displayNumber\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"Identify\">\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"SetAutomatic\">\n"
        "      <arg name=\"on\" type=\"b\" direction=\"in\"/>\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"OpenSettings\">\n"
        "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"Setups\">\n"
        "      <arg name=\"setups\" type=\"a(ssbu)\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"Pins\">\n"
        "      <arg name=\"pins\" type=\"a(sus)\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"ListSetups\">\n"
        "      <arg name=\"setups\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"ListPins\">\n"
        "      <arg name=\"setup\" type=\"s\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Automatic\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"SetupName\" type=\"s\" access=\"read\"/>\n"
        "  </interface>\n"
        "")
    // clang-format on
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
    QList<RemoteSetup> Setups(const QDBusMessage& message);
    QList<RemotePin> Pins(const QDBusMessage& message);

private:
    // Refuses the call while the program is still starting; true when it did.
    bool refusedWhileStarting(const QDBusMessage& message) const;
    QString run(const RemoteRequest& request, const QDBusMessage& message);

    SingleInstance* m_instance;
    Remote* m_remote = nullptr;
    std::optional<QVariantMap> m_published;
};

} // namespace quillamore

Q_DECLARE_METATYPE(quillamore::RemoteSetup)
Q_DECLARE_METATYPE(quillamore::RemotePin)
