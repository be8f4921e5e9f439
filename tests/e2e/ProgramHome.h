#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace quillamore::desk {

// A fresh home for the real quillamore binary on the test desk, as a session would start it there.
class ProgramHome {
public:
    ProgramHome() {
        m_ready = m_dir.isValid() &&
                  QDir(m_dir.path())
                      .mkdir(QStringLiteral("runtime"),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    bool isValid() const { return m_ready; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    void setAutoRemove(bool on) { m_dir.setAutoRemove(on); }

    // The session's environment with this home; DISPLAY and the bus addresses are the desk's. Qt's
    // platform and theme are the program's own choice, as on a desktop.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        // the stories read the program's own texts in UTF-8 whatever locale the tests run in; in C, Qt 6.8
        // and later also start stderr with a warning of their own
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.insert(QStringLiteral("HOME"), path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), filePath(QStringLiteral(".local/state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), filePath(QStringLiteral("runtime")));
        return environment;
    }

    // The program has run before: its menu does not open by itself and take the focus.
    bool markOpenedBefore() const {
        const QString folder = filePath(QStringLiteral(".config/Quillamore"));
        QFile settings(folder + QStringLiteral("/Quillamore.conf"));
        return QDir().mkpath(folder) && settings.open(QIODevice::WriteOnly) &&
               settings.write("[General]\nhasOpened=true\n") > 0;
    }

    // QUILLAMORE_PROGRAM runs the tests against another build of the program.
    static QString binary() {
        return qEnvironmentVariable("QUILLAMORE_PROGRAM", QStringLiteral(QUILLAMORE_PROGRAM));
    }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

} // namespace quillamore::desk
