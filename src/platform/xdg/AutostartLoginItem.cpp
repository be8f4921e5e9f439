/*
 * Switches opening at sign-in on and off by writing or removing one desktop entry in the user's
 * autostart folder. The file is the only record: status() reads it anew on each call, so changes
 * made by other programs show up. Registering and unregistering return nothing on success and a
 * message for the user on failure.
 */
#include "platform/xdg/AutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace quillamore {

namespace {

QString configHome() {
    // a relative XDG_CONFIG_HOME is invalid and ignored
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    // An unset variable reads as an empty string and ends here as well.
    return QDir::homePath() + QStringLiteral("/.config");
}

// The [Desktop Entry] group says Hidden=true: the entry is switched off, as if deleted.
bool isHidden(const QString& path) {
    // A file that cannot be opened counts as not hidden.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Each group header switches the flag, so a Hidden key in another group, such as a desktop
        // action, has no effect.
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // The first Hidden key decides. Spaces around the equals sign are dropped, so "Hidden =
        // true" counts, but the value is compared with case, so "True" does not.
        if (line.left(equals).trimmed() == QStringLiteral("Hidden"))
            return line.mid(equals + 1).trimmed() == QStringLiteral("true");
    }
    return false;
}

} // namespace

AutostartLoginItem::AutostartLoginItem(QString executable)
    : m_executable(std::move(executable)) {}

QString AutostartLoginItem::entryPath() {
    return configHome() + QStringLiteral("/autostart/quillamore.desktop");
}

// A reader of the file undoes the two levels in reverse, so the second pass must run over the
// finished first one and double the backslashes it added. For /opt/a$b the first pass gives
// "/opt/a\$b" and the second "/opt/a\\$b"; a backslash in the path ends up as four, and a percent
// sign as two.
QString AutostartLoginItem::execValue(const QString& program) {
    // first the argument level: inside double quotes, ", `, $ and \ take a backslash
    QString quoted;
    quoted.reserve(program.size() + 8);
    quoted += QLatin1Char('"');
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');

    // then the string-value level, where a backslash starts an escape and % a field code
    QString value;
    value.reserve(quoted.size() * 2);
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('%'))
            value += QStringLiteral("%%");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

LoginItem::Status AutostartLoginItem::status() {
    const QString path = entryPath();
    // An entry switched off with Hidden=true is reported like a missing one.
    if (!QFileInfo(path).isFile() || isHidden(path))
        return Status::notRegistered;
    return Status::enabled;
}

std::optional<QString> AutostartLoginItem::registerItem() {
    const QString program = m_executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_executable;
    // A relative path would depend on the working directory of whatever starts the entry at
    // sign-in.
    if (program.isEmpty() || !QDir::isAbsolutePath(program))
        return QCoreApplication::translate("AutostartLoginItem", "The location of Quillamore is not known.");

    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    // QSaveFile does not create folders; mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return QCoreApplication::translate("AutostartLoginItem", "Could not create the folder %1.")
            .arg(folder);

    // The text has no Hidden key, so registering again also revives an entry that was switched
    // off. A single arg() call does not scan the text it inserts, so percent signs in the path
    // stay as execValue() wrote them.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quillamore\n"
                                         "Comment=Puts your windows back for each display setup\n"
                                         "Exec=%1\n"
                                         "Icon=org.quillamore.Quillamore\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(program));
    // The data goes to a temporary file that replaces the entry only in commit(), so a failed
    // write leaves an earlier entry whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // The reason is read first because cancelWriting() sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> AutostartLoginItem::unregisterItem() {
    QFile file(entryPath());
    // Nothing to remove is a success, so unregistering twice does no harm.
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace quillamore
