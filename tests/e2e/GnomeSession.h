#pragma once

// What the stories and the pictures on the headless GNOME Shell share: the extension as the installed
// program lays it out.

#include "GnomeDesk.h"
#include "ProgramHome.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace quillamore::e2e {

// The extension's folder in the installation's share folder: the one installed where GNOME Shell looks
// when it is made for the desk's shell, else the installation's other form, as the program offers it to
// a GNOME Shell that has changed since.
inline QString installedExtension() {
    const QDir share(QFileInfo(desk::ProgramHome::binary()).dir().filePath(QStringLiteral("../share")));
    const int version = gnome::GnomeDesk::shellVersion();
    const QString installed =
        gnome::GnomeDesk::extensionForm(share.filePath(QStringLiteral("gnome-shell")), version);
    return installed.isEmpty() ? gnome::GnomeDesk::extensionForm(
                                     share.filePath(QStringLiteral("quillamore/gnome-shell")), version)
                               : installed;
}

// The installation's form of the extension made for other GNOME Shells than the desk's.
inline QString otherExtension(const QString& own) {
    const QDir forms(QFileInfo(desk::ProgramHome::binary())
                         .dir()
                         .filePath(QStringLiteral("../share/quillamore/gnome-shell")));
    const QString version = QString::number(gnome::GnomeDesk::shellVersion());
    for (const QString& form : forms.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = forms.filePath(form + u'/' + gnome::GnomeDesk::extensionUuid);
        if (gnome::GnomeDesk::extensionForm(forms.path(), version.toInt()) != folder && folder != own)
            return folder;
    }
    return {};
}

} // namespace quillamore::e2e
