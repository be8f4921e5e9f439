#pragma once

#include <QString>

namespace quillamore {

// Whether a name has an owner on the session bus now. Asked at start, before the application object
// exists, on a connection of its own that it closes again, so the program's own session-bus connection
// starts as it always did. No session bus, or no answer within the timeout: false.
bool sessionBusNameHasOwner(const QString& name, int timeoutMs = 1000);

} // namespace quillamore
