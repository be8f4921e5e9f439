#pragma once

#include "platform/Accessibility.h"

#include <QString>

// What the program says when its GNOME Shell extension gives it no access: in a refused command's one
// sentence, and in "Window access", what to do about it. Each follows what GNOME Shell reports of the
// extension, so an extension that is enabled but made for another GNOME Shell is never called "not
// enabled".
namespace quillamore::access {

// The refused command's sentence.
QString extensionRefusal(const ExtensionStatus& status);
// "Window access": why, and what to do.
QString extensionHelp(const ExtensionStatus& status);

} // namespace quillamore::access
