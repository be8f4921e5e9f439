#pragma once

#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/Session.h"
#include "platform/WorkerQueue.h"
#include "platform/Workspace.h"

namespace quillamore {

// The platform services the controller uses, owned by whoever builds it (the application or a test).
// Accessibility is called from the worker queue (scans, moves) and from the main thread (trust, the
// focused window); its implementation keeps one connection per thread, and elements compare equal
// across them.
struct Services {
    Screens* screens = nullptr;
    Session* session = nullptr;
    Accessibility* accessibility = nullptr;
    Workspace* workspace = nullptr;
    Notifications* notifications = nullptr;
    LoginItem* loginItem = nullptr;
    Defaults* defaults = nullptr;
    Clock* clock = nullptr;
    WorkerQueue* worker = nullptr;
};

} // namespace quillamore
