/*
 * Finds the folders of the GNOME Shell extension and puts copies of it into the user's folder.
 * formForShell() picks a form by its metadata; copyFormForShell() moves an earlier form aside and
 * leaves the writing to copyExtensionForShell(), which fills a side folder and renames it into
 * place. What a folder holds, compared byte for byte, decides whether it is one of the program's
 * forms or the user's own.
 */
#include "platform/gnome/ExtensionCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace quillamore::gnome {

namespace {

QString canonical(const QString& path) {
    // canonicalFilePath() is empty for a path that does not exist; such a path is compared by its
    // cleaned text instead.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

// Whether both folders hold the same regular files, byte for byte, and nothing else.
bool sameFiles(const QString& a, const QString& b) {
    // Hidden and system entries count too, so one extra dot file makes the folders differ. Sorting
    // by name lets the two lists be compared directly.
    const auto names = [](const QDir& dir) {
        return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Name);
    };
    const QDir first(a);
    const QDir second(b);
    const QStringList files = names(first);
    // Two missing folders would both list nothing and pass as equal, so an empty list never
    // matches.
    if (files.isEmpty() || names(second) != files)
        return false;
    return std::all_of(files.cbegin(), files.cend(), [&](const QString& name) {
        const QFileInfo info(first.filePath(name));
        QFile x(info.filePath());
        QFile y(second.filePath(name));
        // isFile() follows links, hence the separate link check. Both look only at the first
        // folder, which is the user's in the calls below.
        return info.isFile() && !info.isSymLink() && x.open(QIODevice::ReadOnly) &&
               y.open(QIODevice::ReadOnly) && x.readAll() == y.readAll();
    });
}

bool copyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    // Until commit() the data sits in a temporary file, so a short read or write leaves no target
    // behind.
    return target.open(QIODevice::WriteOnly) && target.write(source.readAll()) == source.size() &&
           target.commit();
}

} // namespace

QStringList extensionFolders(const QString& userDataFolder, const QStringList& systemDataFolders) {
    QStringList folders;
    for (const QString& data : QStringList{userDataFolder} + systemDataFolders) {
        // An empty entry would mean the working folder. When the user's folder is the empty one,
        // the first result is a system folder.
        if (!data.isEmpty())
            folders.append(QDir(data).filePath(QStringLiteral("gnome-shell/extensions")));
    }
    return folders;
}

QString installedExtension(const QString& binaryFolder) {
    // From /usr/bin this gives the uuid's folder in /usr/share/gnome-shell/extensions; cleanPath()
    // works on the text and follows no links.
    return QDir::cleanPath(binaryFolder + QStringLiteral("/../share/gnome-shell/extensions/") +
                           extensionUuid);
}

QString installedForms(const QString& binaryFolder) {
    return QDir::cleanPath(binaryFolder + QStringLiteral("/../share/quillamore/gnome-shell"));
}

QString formForShell(const QString& forms, const QString& shellVersion) {
    // "48.7" gives "48".
    const QString major = shellVersion.section(u'.', 0, 0).trimmed();
    if (major.isEmpty())
        return {};
    for (const QString& form : QDir(forms).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = QDir(forms).filePath(form + u'/' + extensionUuid);
        QFile metadata(QDir(folder).filePath(QStringLiteral("metadata.json")));
        if (!metadata.open(QIODevice::ReadOnly))
            continue;
        const QJsonValue versions =
            QJsonDocument::fromJson(metadata.readAll()).object().value(QStringLiteral("shell-version"));
        // Only strings match: a list with "48" fits, one with the number 48 does not. Unreadable
        // JSON yields an empty list.
        if (versions.toArray().contains(QJsonValue(major)))
            return folder;
    }
    return {};
}

ExtensionCopy copyExtensionForShell(const QString& installed, const QStringList& searched,
                                    const QString& userFolder) {
    if (!QFileInfo(QDir(installed).filePath(QStringLiteral("metadata.json"))).isFile())
        return ExtensionCopy::missing;
    // The folder that holds the uuid's folder is what the Shell searches; resolving links on both
    // sides lets two paths to one place match.
    const QString place = canonical(QFileInfo(installed).absolutePath());
    for (const QString& folder : searched) {
        if (canonical(folder) == place)
            return ExtensionCopy::found;
    }
    const QString target = QDir(userFolder).filePath(extensionUuid);
    // exists() is false for a link whose target is gone, so links are asked about separately.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return ExtensionCopy::found;

    // Into a folder of another name first, so GNOME Shell never finds half an extension.
    const QString partial = target + QStringLiteral(".partial");
    // Files left by an interrupted run would otherwise end up in the new copy.
    QDir(partial).removeRecursively();
    bool written = QDir().mkpath(partial);
    const QFileInfoList files =
        QDir(installed).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!written)
            break;
        written = copyFile(file.filePath(), QDir(partial).filePath(file.fileName()));
    }
    // Both names lie in the same folder, so the rename shows the finished copy in one step.
    if (!written || !QDir().rename(partial, target)) {
        QDir(partial).removeRecursively();
        return ExtensionCopy::failed;
    }
    return ExtensionCopy::copied;
}

ExtensionCopy copyFormForShell(const QString& form, const QString& forms, const QString& userFolder) {
    const QString target = QDir(userFolder).filePath(extensionUuid);
    const QFileInfo there(target);
    // With nothing at the target this copies the form; with a link, a plain file or the same form
    // there, it answers found.
    if (!there.isDir() || there.isSymLink() || sameFiles(target, form))
        return copyExtensionForShell(form, {}, userFolder);
    const QStringList others = QDir(forms).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // One changed byte or added file makes the folder the user's.
    const bool ours = std::any_of(others.cbegin(), others.cend(), [&](const QString& other) {
        return sameFiles(target, QDir(forms).filePath(other + u'/' + extensionUuid));
    });
    if (!ours)
        return ExtensionCopy::found;
    // out of the way under another name first, so that GNOME Shell never finds half of either
    const QString old = target + QStringLiteral(".replaced");
    // A .replaced folder from an earlier run is not overwritten; the target then stays as it is.
    if (QFileInfo::exists(old) || !QDir().rename(target, old))
        return ExtensionCopy::failed;
    const ExtensionCopy copied = copyExtensionForShell(form, {}, userFolder);
    // Unless the new form is in place, the old folder gets its name back.
    if (copied == ExtensionCopy::copied)
        QDir(old).removeRecursively();
    else
        QDir().rename(old, target);
    return copied;
}

} // namespace quillamore::gnome
