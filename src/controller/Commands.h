#pragma once

#include "model/Profile.h"
#include "platform/Accessibility.h"
#include "platform/Remote.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillamore {

// The commands a key binding or a script gives the running program: the command line's words, the checks
// a request passes before it reaches the controller (the menu's own rules), and the lists it prints.
namespace commands {

// What the program was started to do.
struct CommandLine {
    enum class Kind {
        start,   // no command: run the program
        help,    // print `text` and leave with 0
        version, // print `text` and leave with 0
        usage,   // a mistake in the words: print `text` on stderr and leave with 1
        call,    // send `request` to the running program
        status,
        list,
    };

    Kind kind = Kind::start;
    RemoteRequest request;
    bool json = false;    // list
    bool verbose = false; // start: the logging categories on
    QString text;

    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// `arguments` as main() got them, the program's name first.
CommandLine parse(const QStringList& arguments);

// What the running program holds when a request comes.
struct State {
    bool trusted = false;
    AccessRoute route = AccessRoute::windowManager;
    ExtensionStatus extension; // asked only without access through the extension
    bool suspended = false;
    bool acting = false;
    bool hasUndo = false;
    qsizetype displays = 0;
    std::optional<Profile> current;
};

// Why the request cannot run now, or nothing.
std::optional<QString> refusal(const RemoteRequest& request, const State& state);

// How a request whose run has ended is answered: done, with the message the run left, unless it was to
// save and the saved setups are not written: then refused with the storage problem, as that message may
// still be an earlier save's.
RemoteReply outcome(const RemoteRequest& request, const QString& message,
                    const std::optional<QString>& storeError);

// The connected setup's pinned layout with this name, letter case aside.
std::optional<PinnedLayout> findPin(const std::optional<Profile>& current, const QString& name);

// Every setup with its pinned layouts and their window counts, the connected one marked, as JSON:
// [{"key", "label", "current", "windows", "pins": [{"name", "windows"}]}].
QByteArray setupsJson(const Profiles& profiles, const QString& currentKey);
// The connected setup alone in the same form, or null when it has no saved layout.
QByteArray currentJson(const Profiles& profiles, const QString& currentKey);
// The setups as a table for a terminal; nothing when `json` is not a list of setups.
std::optional<QString> setupsTable(const QByteArray& json);

// What `quillamore status` prints.
QString statusText(const QString& setupName, const QString& status, bool automatic);

} // namespace commands

} // namespace quillamore
