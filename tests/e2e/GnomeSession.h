#pragma once

// What the stories and the pictures on the headless GNOME Shell share: the extension as the installed
// program lays it out, and a window found by the process that opened it.

#include "GnomeDesk.h"
#include "ProgramHome.h"
#include "ShellClient.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace quillamore::e2e {

// The extension's folder in the installation's share folder.
inline QString installedExtension() {
    return QFileInfo(desk::ProgramHome::binary())
        .dir()
        .filePath(QStringLiteral("../share/gnome-shell/extensions/") + gnome::GnomeDesk::extensionUuid);
}

// The process's window, once the shell lists it with a size; nothing if it does not within 15 s.
inline std::optional<gnome::ShellWindow> listedWindow(gnome::ShellClient& shell, pid_t pid) {
    std::optional<gnome::ShellWindow> window;
    gnome::GnomeDesk::waitUntil(
        [&] {
            for (const gnome::ShellWindow& w : shell.windows())
                if (w.pid == pid && w.frame.width() > 0 && w.frame.height() > 0)
                    window = w;
            return window.has_value();
        },
        15000);
    return window;
}

} // namespace quillamore::e2e
