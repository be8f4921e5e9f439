#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace quillamore {

// What a caller on the session bus (a key binding, a script, `quillamore restore`) asks of the running
// program.
struct RemoteRequest {
    enum class Action {
        saveLayout,
        restoreLayout,
        restorePin,
        savePin,
        undo,
        moveFocusedWindow,
        identify,
        setAutomatic,
        openSettings,
    };

    Action action = Action::saveLayout;
    QString name;    // restorePin, savePin: as the caller typed it
    int number = 0;  // moveFocusedWindow: the display's number in desk order, from 1
    bool on = false; // setAutomatic

    friend bool operator==(const RemoteRequest&, const RemoteRequest&) = default;
};

// How a request ended: done with the message the menu shows, or refused with the reason.
struct RemoteReply {
    bool done = false;
    QString message;

    friend bool operator==(const RemoteReply&, const RemoteReply&) = default;
};

// A saved setup as a script sees it.
struct RemoteSetup {
    QString key;
    QString label; // as the menu and the settings window show it
    bool current = false;
    int windows = 0; // in its automatic layout

    friend bool operator==(const RemoteSetup&, const RemoteSetup&) = default;
};

// A pinned layout of the connected setup as a script sees it.
struct RemotePin {
    QString name;
    int windows = 0;
    QDateTime saved;

    friend bool operator==(const RemotePin&, const RemotePin&) = default;
};

// The running program as the bus sees it.
class Remote {
public:
    virtual ~Remote() = default;

    // Answers through `reply` once the operation has finished, never before this call returned.
    virtual void run(const RemoteRequest& request, std::function<void(const RemoteReply&)> reply) = 0;

    virtual QString status() const = 0;
    virtual bool automatic() const = 0;
    virtual QString setupName() const = 0;
    // Every setup with its pinned layouts, as JSON.
    virtual QString setups() const = 0;
    // The connected setup with its pinned layouts, as JSON.
    virtual QString pins() const = 0;
    // Every saved setup, in key order.
    virtual QList<RemoteSetup> setupList() const = 0;
    // The connected setup's pinned layouts, in their order; none when it has no saved layout.
    virtual QList<RemotePin> pinList() const = 0;
};

} // namespace quillamore
