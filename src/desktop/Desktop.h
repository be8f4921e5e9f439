#pragma once

#include "model/Display.h"

namespace quillamore {

class Screens;
class Session;

// The connected displays and the state of the login session, read afresh on every call (main thread).
namespace Desktop {
// Sorted by id; converted from the y-up screen space into the global top-left space.
QList<Display> displays(Screens& screens);
// True when no window may be read or moved now: locked, or not the session on the console.
bool inactiveSession(Session& session);
} // namespace Desktop

} // namespace quillamore
