#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillamore {

// Desktop entries (the XDG "applications" folders), looked up by an application's window class.
struct DesktopEntry {
    QString path;
    QString name;
    QString startupWmClass;
};

class DesktopEntries {
public:
    // The folders searched, most important first: $XDG_DATA_HOME/applications, then each of
    // $XDG_DATA_DIRS/applications.
    DesktopEntries();
    explicit DesktopEntries(QStringList applicationDirs);

    // The entry whose StartupWMClass equals the class, else the one whose file name (less ".desktop")
    // does, compared without case; entries without a Name are passed over.
    std::optional<DesktopEntry> find(const QString& windowClass) const;

    // The [Desktop Entry] group of one file; nothing when the file has no such group.
    static std::optional<DesktopEntry> read(const QString& path);

    static QStringList standardDirs();

private:
    QStringList m_dirs;
};

} // namespace quillamore
