#pragma once

#include "platform/Remote.h"

#include <QString>
#include <QVariantMap>

namespace quillamore {

// The command line's side of the bus: asks the running program over the session bus and waits for its
// answer.
class RemoteClient {
public:
    struct Answer {
        enum class Kind { done, refused, notRunning };
        Kind kind = Kind::notRunning;
        QString text;           // the message, the reason, or the list as JSON
        QVariantMap properties; // properties() only
    };

    static Answer run(const RemoteRequest& request);
    // Every setup (ListSetups) as JSON.
    static Answer setups();
    // Status, Automatic and SetupName.
    static Answer properties();

    // How long the program may take over an operation before the command gives up on it.
    static constexpr int timeoutMs = 150000;
};

} // namespace quillamore
