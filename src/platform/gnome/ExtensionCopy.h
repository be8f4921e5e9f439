#pragma once

#include <QString>
#include <QStringList>

// Where GNOME Shell finds the program's extension, and the copy into the user's extensions folder for an
// installation GNOME Shell does not search.
namespace quillamore::gnome {

inline const QString extensionUuid = QStringLiteral("quillamore@quillamore.org");

// The folders GNOME Shell reads extensions from: `gnome-shell/extensions` in the user's data folder, then
// in each of the system's, in that order.
QStringList extensionFolders(const QString& userDataFolder, const QStringList& systemDataFolders);

// The extension the installation carries: share/gnome-shell/extensions/<uuid> beside the binary's folder.
QString installedExtension(const QString& binaryFolder);

// Where the installation keeps every form of the extension, each as <form>/<uuid>:
// share/quillamore/gnome-shell beside the binary's folder.
QString installedForms(const QString& binaryFolder);

// Of the forms in `forms`, the one whose metadata lists the major version of `shellVersion` ("48.7"), as
// GNOME Shell picks the extensions it runs; empty when none does.
QString formForShell(const QString& forms, const QString& shellVersion);

enum class ExtensionCopy : quint8 {
    found,   // GNOME Shell reads it where it is installed, or the user's folder has one already
    copied,  // copied into the user's folder, for GNOME Shell to read at its next start
    missing, // the installation carries none (the program runs from its build folder)
    failed,  // the copy could not be written; nothing of it is left
};

// Copies the installed extension's files into `userFolder`/<uuid> when GNOME Shell searches neither the
// installed folder's place nor has the user's folder one of that name. Only the extension's regular files
// are copied; a folder of that name in the user's folder is never touched, so a copy of the user's own
// or one from an earlier run stays.
ExtensionCopy copyExtensionForShell(const QString& installed, const QStringList& searched,
                                    const QString& userFolder);

// For a GNOME Shell that reports the extension out of date: puts `form` (one of the forms in `forms`)
// into `userFolder`/<uuid>. A folder there that holds exactly the files of another of those forms (a copy
// made for the GNOME Shell of before the upgrade) gives way to it; any other folder there is the user's
// and stays (found), as does a copy of `form` itself.
ExtensionCopy copyFormForShell(const QString& form, const QString& forms, const QString& userFolder);

} // namespace quillamore::gnome
