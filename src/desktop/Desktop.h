#pragma once

#include "model/Display.h"

#include <optional>

namespace quillamore {

class Screens;
class Session;

// The connected displays and the state of the login session (main thread).
namespace Desktop {
// Sorted by id; converted from the y-up screen space into the global top-left space. Nothing when the
// screens could not be read: a failed read is not a desk without displays.
std::optional<QList<Display>> displays(Screens& screens);
// True when no window may be read or moved now: locked, or not the session on the console.
bool inactiveSession(Session& session);
} // namespace Desktop

} // namespace quillamore
