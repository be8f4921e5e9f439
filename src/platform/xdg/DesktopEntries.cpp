/*
 * Finds the desktop entry for a window class by walking the application folders in order and
 * parsing each `.desktop` file as it is met. The folder list is settled at construction, but
 * nothing read from disk is kept, so each lookup sees the files as they are then. A match on the
 * declared class ends the walk, while a match on the file name is held back until all folders have
 * been searched.
 */
#include "platform/xdg/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace quillamore {

DesktopEntries::DesktopEntries()
    : m_dirs(standardDirs()) {}

DesktopEntries::DesktopEntries(QStringList applicationDirs)
    : m_dirs(std::move(applicationDirs)) {}

QStringList DesktopEntries::standardDirs() {
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList result{home + QStringLiteral("/applications")};
    // Empty parts are dropped, so "/a::/b" gives /a/applications and /b/applications and never a
    // bare /applications.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        result.append(dir + QStringLiteral("/applications"));
    return result;
}

std::optional<DesktopEntry> DesktopEntries::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DesktopEntry entry;
    entry.path = path;
    bool inGroup = false;
    bool sawGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // -1 means there is no "=" and 0 means an empty key; neither line can be used.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Localised keys (Name[de]) are left for the untranslated one.
        if (key == QStringLiteral("Name"))
            entry.name = value;
        else if (key == QStringLiteral("StartupWMClass"))
            entry.startupWmClass = value;
    }
    if (!sawGroup)
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntries::find(const QString& windowClass) const {
    if (windowClass.isEmpty())
        return std::nullopt;
    std::optional<DesktopEntry> byFileName;
    for (const QString& dir : m_dirs) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Just the last suffix is cut, so org.kde.kate.desktop is compared as org.kde.kate.
            const QString baseName = QFileInfo(path).completeBaseName();
            const bool nameMatches = baseName.compare(windowClass, Qt::CaseInsensitive) == 0;
            auto entry = read(path);
            if (!entry || entry->name.isEmpty())
                continue;
            if (entry->startupWmClass.compare(windowClass, Qt::CaseInsensitive) == 0)
                return entry;
            // The first file-name match is kept, so an earlier folder wins over a later one.
            if (nameMatches && !byFileName)
                byFileName = entry;
        }
    }
    return byFileName;
}

} // namespace quillamore
