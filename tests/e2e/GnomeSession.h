#pragma once

// What the stories and the pictures on the headless GNOME Shell share: the extension as the installed
// program lays it out.

#include "GnomeDesk.h"
#include "ProgramHome.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace quillamore::e2e {

// The extension's folder in the installation's share folder.
inline QString installedExtension() {
    return QFileInfo(desk::ProgramHome::binary())
        .dir()
        .filePath(QStringLiteral("../share/gnome-shell/extensions/") + gnome::GnomeDesk::extensionUuid);
}

} // namespace quillamore::e2e
