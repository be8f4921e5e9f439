#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>

// The two services the GNOME backend asks: the Shell extension's org.quillamore.Shell1 and mutter's
// org.gnome.Mutter.DisplayConfig. Blocking calls with a timeout, from any thread; replies come back as
// plain values (see ShellFacts.h).
namespace quillamore::gnome {

inline const QString shellService = QStringLiteral("org.quillamore.Shell");
inline const QString shellPath = QStringLiteral("/org/quillamore/Shell");
inline const QString shellInterface = QStringLiteral("org.quillamore.Shell1");
inline const QString displayConfigService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
inline const QString displayConfigPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
inline const QString displayConfigInterface = QStringLiteral("org.gnome.Mutter.DisplayConfig");

struct Answer {
    enum class Kind : quint8 {
        ok,
        absent, // nobody owns the name: the extension is not enabled, or mutter is not there
        failed, // no answer in time, or an error: says nothing about what is there
    };
    Kind kind = Kind::failed;
    QVariantList values; // plain values
    bool ok() const { return kind == Kind::ok; }
};

// A D-Bus value as plain values: structures and arrays as lists, dictionaries as maps, byte arrays as
// QByteArray, variants unwrapped.
QVariant plainValue(const QVariant& value);

// One frame request of ApplyFrames: (t(iiii)a{sv}).
struct WireFrame {
    quint64 id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QVariantMap state;
};

class ShellBus {
public:
    explicit ShellBus(QDBusConnection bus = QDBusConnection::sessionBus());

    QDBusConnection connection() const { return m_bus; }

    Answer callShell(const QString& method, int timeoutMs, const QVariantList& arguments = {}) const;
    Answer callDisplayConfig(const QString& method, int timeoutMs) const;
    // ApplyFrames(a(t(iiii)a{sv})) -> (ai); the codes in request order.
    Answer applyFrames(const QList<WireFrame>& frames, int timeoutMs) const;

private:
    Answer call(const QString& service, const QString& path, const QString& interface, const QString& method,
                const QVariantList& arguments, int timeoutMs) const;

    QDBusConnection m_bus;
};

} // namespace quillamore::gnome
