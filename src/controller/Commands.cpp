/*
 * Command-line arguments become a request or a printable answer here, and requests are judged
 * against the program's state. parse() returns a CommandLine whose kind says what it carries:
 * finished text for help, version and usage errors, or a RemoteRequest for a call. refusal() then
 * yields either the reason a request cannot go ahead or nullopt, and outcome() forms the reply.
 * setupsJson() and currentJson() share one object layout, and setupsTable() turns the array form
 * back into aligned text. These functions keep nothing between calls and carry out no command
 * themselves.
 */
#include "controller/Commands.h"

#include "controller/AccessText.h"
#include "controller/Names.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quillamore::commands {

namespace {

// The context "Commands" must stay equal to the one in the QT_TRANSLATE_NOOP marks below, or
// Text::tr() would not find the translated summaries.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Commands)
};

// The summary holds the untranslated source text, because the table is built without regard to the
// language; helpText() translates it when the help is put together.
struct Word {
    const char* name;
    const char* usage;
    const char* summary;
};

// One line each in --help, in the order a user meets them.
const Word words[] = {
    {"save", "save", QT_TRANSLATE_NOOP("Commands", "Save the connected setup's layout.")},
    {"restore", "restore [--pin NAME]",
     QT_TRANSLATE_NOOP("Commands", "Restore the setup's layout, or its pinned layout NAME.")},
    {"pin", "pin NAME", QT_TRANSLATE_NOOP("Commands", "Pin the current windows as the layout NAME.")},
    {"undo", "undo", QT_TRANSLATE_NOOP("Commands", "Undo the last restore.")},
    {"move-window", "move-window N",
     QT_TRANSLATE_NOOP("Commands", "Move the focused window to display N, numbered as in the menu.")},
    {"identify", "identify", QT_TRANSLATE_NOOP("Commands", "Show each display's number on it.")},
    {"pause", "pause", QT_TRANSLATE_NOOP("Commands", "Pause automatic capture and restore.")},
    {"resume", "resume", QT_TRANSLATE_NOOP("Commands", "Resume automatic capture and restore.")},
    {"status", "status",
     QT_TRANSLATE_NOOP("Commands", "Print the setup's name, the status and whether automation runs.")},
    {"list", "list [--json]",
     QT_TRANSLATE_NOOP("Commands", "List the setups and their pinned layouts; --json for scripts.")},
    {"settings", "settings", QT_TRANSLATE_NOOP("Commands", "Open the settings window.")},
};

// Lists the commands from the words table, so a new entry there shows up in the help by itself.
// parse() does not read that table: a new command needs its own branch there too.
QString helpText() {
    QString text = Text::tr(
        "Usage: quillamore [--verbose]\n"
        "       quillamore COMMAND [ARGUMENT]\n\n"
        "Without a command, starts Quillamore. A command asks the running Quillamore, prints its answer\n"
        "and exits with 0 when it was done, 1 when it was refused (the reason on stderr) and 2 when\n"
        "Quillamore is not running.\n\n"
        "Commands:\n");
    // A first pass finds the widest usage, so that the summaries line up in one column. With
    // "restore [--pin NAME]" the width is 20, and "save" gets 16 spaces of padding before the two
    // that separate the columns.
    qsizetype width = 0;
    for (const Word& word : words)
        width = std::max(width, qsizetype(qstrlen(word.usage)));
    // A negative field width makes arg() pad on the right, which keeps the usages left-aligned.
    for (const Word& word : words)
        text += QStringLiteral("  %1  %2\n")
                    .arg(QLatin1String(word.usage), int(-width))
                    .arg(Text::tr(word.summary));
    text += Text::tr("\nOptions:\n"
                     "  -h, --help  Show this help.\n"
                     "  --version   Show the version.\n"
                     "  --verbose   Log what is captured and restored, and why (the program itself).\n"
                     "  --json      With list: print JSON.\n"
                     "  --pin NAME  With restore: the pinned layout NAME.\n");
    return text;
}

// The problem goes on the first line and the pointer to --help on the second, with no newline at
// the end.
CommandLine usage(const QString& problem) {
    return {CommandLine::Kind::usage,
            {},
            false,
            false,
            problem + QLatin1Char('\n') + Text::tr("Try “quillamore --help”.")};
}

// The defaults stand for values an action does not use, so a caller names only what matters to its
// action.
CommandLine call(RemoteRequest::Action action, QString name = {}, int number = 0, bool on = false) {
    CommandLine line;
    line.kind = CommandLine::Kind::call;
    line.request = RemoteRequest{action, std::move(name), number, on};
    return line;
}

QString quoted(const QString& text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// One setup as JSON, for both the full list and the current setup. Windows appear only as counts,
// for the setup's own layout and for each pin. setupsTable() looks these keys up by name, so
// renaming one here without changing it there would silently give empty names or zero counts.
QJsonObject setupObject(const Profile& profile, bool current) {
    QJsonArray pins;
    for (const PinnedLayout& pin : profile.pins)
        pins.append(QJsonObject{{QStringLiteral("name"), pin.name},
                                {QStringLiteral("windows"), int(pin.layout.windows.size())}});
    return QJsonObject{{QStringLiteral("key"), profile.id()},
                       {QStringLiteral("label"), profile.label()},
                       {QStringLiteral("current"), current},
                       {QStringLiteral("windows"), int(profile.layout.windows.size())},
                       {QStringLiteral("pins"), pins}};
}

// Qt replaces %n with the count and lets a translation choose its plural form; without a
// translation, 2 reads "2 window(s)".
QString windowCount(int count) {
    return Text::tr("%n window(s)", nullptr, count);
}

} // namespace

// Checks run from the general to the particular: option syntax, help and version, options that do
// not belong to the command, the number of arguments, and last the command's own values. The first
// problem found decides the message.
CommandLine parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // Words after a single dash count as long options, so "-json" means --json and not a row of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions stay empty because helpText() writes the help, not the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    const QCommandLineOption verbose(QStringLiteral("verbose"), {});
    const QCommandLineOption json(QStringLiteral("json"), {});
    const QCommandLineOption pin(QStringLiteral("pin"), {}, QStringLiteral("NAME"));
    parser.addOptions({help, version, verbose, json, pin});
    // parse() only reports a failure, where QCommandLineParser's process() would print the message
    // and end the program itself.
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    // Help comes before the checks on commands, so "save --help" shows the help instead of saving.
    // An unknown option has already ended in a usage error by then.
    if (parser.isSet(help))
        return {CommandLine::Kind::help, {}, false, false, helpText()};
    if (parser.isSet(version))
        return {CommandLine::Kind::version,
                {},
                false,
                false,
                QStringLiteral("quillamore %1").arg(QStringLiteral(QUILLAMORE_VERSION))};

    QStringList given = parser.positionalArguments();
    if (given.isEmpty()) {
        if (parser.isSet(json) || parser.isSet(pin))
            return usage(Text::tr("--json and --pin go with a command."));
        // Without a command the line keeps CommandLine's default kind. This is the only path that
        // passes --verbose on.
        CommandLine start;
        start.verbose = parser.isSet(verbose);
        return start;
    }
    const QString command = given.takeFirst();
    if (parser.isSet(json) && command != QStringLiteral("list"))
        return usage(Text::tr("--json goes only with list."));
    if (parser.isSet(pin) && command != QStringLiteral("restore"))
        return usage(Text::tr("--pin goes only with restore."));

    using Action = RemoteRequest::Action;
    // From here on, the two commands that take an argument have exactly one and the others have
    // none, which is why given.first() can be read below without another check.
    const bool takesArgument = command == QStringLiteral("pin") || command == QStringLiteral("move-window");
    if (takesArgument && given.size() != 1)
        return usage(command == QStringLiteral("pin")
                         ? Text::tr("pin needs one name; put a name with spaces in quotes.")
                         : Text::tr("move-window needs one display number."));
    if (!takesArgument && !given.isEmpty())
        return usage(Text::tr("%1 takes no argument, but got %2.").arg(command, quoted(given.first())));

    if (command == QStringLiteral("save"))
        return call(Action::saveLayout);
    // The option turns the same word into another action: "restore --pin Work" asks for restorePin
    // with the name "Work", plain "restore" for restoreLayout.
    if (command == QStringLiteral("restore"))
        return parser.isSet(pin) ? call(Action::restorePin, parser.value(pin)) : call(Action::restoreLayout);
    if (command == QStringLiteral("pin"))
        return call(Action::savePin, given.first());
    if (command == QStringLiteral("undo"))
        return call(Action::undo);
    if (command == QStringLiteral("move-window")) {
        // toInt() fails for text such as "two" and for numbers too large for an int. Whether the
        // display exists is not known here, so 0 or 99 passes and is left to refusal(), which has
        // the display count.
        bool ok = false;
        const int number = given.first().toInt(&ok);
        if (!ok)
            return usage(Text::tr("%1 is not a display number.").arg(quoted(given.first())));
        return call(Action::moveFocusedWindow, {}, number);
    }
    if (command == QStringLiteral("identify"))
        return call(Action::identify);
    // Pausing and resuming are one action that differs only in the last value: false switches
    // automation off, true switches it on.
    if (command == QStringLiteral("pause"))
        return call(Action::setAutomatic, {}, 0, false);
    if (command == QStringLiteral("resume"))
        return call(Action::setAutomatic, {}, 0, true);
    if (command == QStringLiteral("settings"))
        return call(Action::openSettings);
    if (command == QStringLiteral("status"))
        return {CommandLine::Kind::status, {}, false, false, {}};
    if (command == QStringLiteral("list"))
        return {CommandLine::Kind::list, {}, parser.isSet(json), false, {}};
    return usage(Text::tr("%1 is not a command.").arg(quoted(command)));
}

// Returns nullopt when the request may go ahead, otherwise the sentence to show. The first switch
// settles the actions that need no access to windows; the rest pass the common checks and then
// those of their own action. The order decides which reason is given when several apply.
std::optional<QString> refusal(const RemoteRequest& request, const State& state) {
    using Action = RemoteRequest::Action;
    // The automation switch and the settings window work even while the session is inactive or
    // windows cannot be reached. Showing the numbers needs an active session, but no window
    // access.
    switch (request.action) {
    case Action::setAutomatic:
    case Action::openSettings:
        return std::nullopt;
    case Action::identify:
        if (state.suspended)
            return Text::tr("The session is inactive; try again when it is back.");
        return std::nullopt;
    default:
        break;
    }

    // the checks the menu's rules make, first those that hold for every window command
    if (!state.trusted && state.route == AccessRoute::shellExtension)
        return access::extensionRefusal(state.extension);
    // Each access route has its own explanation; a route not named in these checks gets the X11
    // sentence below.
    if (!state.trusted && state.route == AccessRoute::kwinScript)
        return QCoreApplication::translate(
            "quillamore::commands", "Quillamore cannot read or move windows here: KWin did not run its "
                                    "script (KWin 6 is needed).");
    if (!state.trusted)
        return Text::tr("Quillamore cannot read or move windows here: it needs an X11 session with an "
                        "EWMH window manager.");
    if (state.suspended)
        return Text::tr("The session is inactive; try again when it is back.");
    // Another window command must wait while windows are still being placed.
    if (state.acting)
        return Text::tr("Quillamore is busy placing windows; try again in a moment.");

    switch (request.action) {
    case Action::saveLayout:
        if (state.displays == 0)
            return Text::tr("No displays are connected.");
        return std::nullopt;
    case Action::restoreLayout:
        if (!state.current)
            return Text::tr("No saved layout for these displays.");
        return std::nullopt;
    // Two different refusals: no pin has that name, or the pin exists but holds no windows, so
    // restoring it would do nothing.
    case Action::restorePin: {
        const std::optional<PinnedLayout> pin = findPin(state.current, request.name);
        if (!pin)
            return Text::tr("No pinned layout named %1 for these displays.")
                .arg(quoted(names::trimmed(request.name)));
        if (pin->layout.windows.isEmpty())
            return Text::tr("This layout has no saved windows.");
        return std::nullopt;
    }
    case Action::savePin:
        if (state.displays == 0)
            return Text::tr("No displays are connected.");
        // Without a saved setup there are no pins to compare the new name with, so an empty list
        // is passed.
        return names::nameError(request.name, state.current ? state.current->pins : QList<PinnedLayout>{});
    case Action::undo:
        if (!state.hasUndo)
            return Text::tr("There is no restore to undo.");
        return std::nullopt;
    case Action::moveFocusedWindow:
        if (state.displays == 0)
            return Text::tr("No displays are connected.");
        // Display numbers start at 1. With two displays, 0 and 3 are refused and the answer says
        // "numbered 1 to 2"; a single display has its own wording, as "1 to 1" would read oddly.
        if (request.number < 1 || request.number > state.displays)
            return state.displays == 1
                       ? Text::tr("There is no display %1; there is only display 1.").arg(request.number)
                       : Text::tr("There is no display %1; the displays are numbered 1 to %2.")
                             .arg(request.number)
                             .arg(state.displays);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The wanted name is trimmed and letter case is ignored, so "work" finds a pin called "Work". The
// first match in the stored order wins, and the caller gets a copy that does not depend on the
// profile's lifetime.
std::optional<PinnedLayout> findPin(const std::optional<Profile>& current, const QString& name) {
    if (!current)
        return std::nullopt;
    const QString wanted = names::trimmed(name);
    for (const PinnedLayout& pin : current->pins)
        if (pin.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return pin;
    return std::nullopt;
}

QByteArray setupsJson(const Profiles& profiles, const QString& currentKey) {
    QJsonArray setups;
    // The map's key, not the profile's id, decides which setup is marked as current. When no key
    // matches, every setup is written with false.
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it)
        setups.append(setupObject(*it, it.key() == currentKey));
    return QJsonDocument(setups).toJson(QJsonDocument::Compact);
}

QByteArray currentJson(const Profiles& profiles, const QString& currentKey) {
    const auto found = profiles.constFind(currentKey);
    // A QJsonDocument holds only an object or an array, so the null for an unknown setup is
    // written by hand.
    if (found == profiles.cend())
        return QByteArrayLiteral("null");
    return QJsonDocument(setupObject(*found, true)).toJson(QJsonDocument::Compact);
}

// Reads the array that setupsJson() writes; anything else, such as broken JSON or a single object,
// gives nullopt. Fields that are absent or of the wrong type become empty text, zero or false
// instead of failing the whole table.
std::optional<QString> setupsTable(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return std::nullopt;
    struct Row {
        QString name;
        QString windows;
    };
    QList<Row> rows;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject setup = value.toObject();
        // Both markers are two characters wide, so the labels start in the same column. Pins are
        // indented by four, two further than their setup's label.
        const QString marker =
            setup.value(QStringLiteral("current")).toBool() ? QStringLiteral("* ") : QStringLiteral("  ");
        rows.append({marker + setup.value(QStringLiteral("label")).toString(),
                     windowCount(setup.value(QStringLiteral("windows")).toInt())});
        for (const QJsonValue& pin : setup.value(QStringLiteral("pins")).toArray())
            rows.append({QStringLiteral("    ") + pin.toObject().value(QStringLiteral("name")).toString(),
                         windowCount(pin.toObject().value(QStringLiteral("windows")).toInt())});
    }
    if (rows.isEmpty())
        return Text::tr("No saved setups yet.") + QLatin1Char('\n');
    // Widths come from names::characters() both here and in the padding below; mixing in another
    // measure would let the columns drift apart.
    qsizetype width = 0;
    for (const Row& row : rows)
        width = std::max(width, names::characters(row.name));
    QString table;
    // Three spaces follow the longest name. If the names measure 8 and 6 characters, the first
    // gets 3 spaces and the second 5, so both counts start at column 11.
    for (const Row& row : rows)
        table += row.name + QString(width - names::characters(row.name) + 3, QLatin1Char(' ')) + row.windows +
                 QLatin1Char('\n');
    return table + QLatin1Char('\n') +
           Text::tr("* the connected setup; pinned layouts indented under their setup") + QLatin1Char('\n');
}

RemoteReply outcome(const RemoteRequest& request, const QString& message,
                    const std::optional<QString>& storeError) {
    // A storage error turns only the two saving actions into failures, since their result is what
    // had to be stored. For any other action the message is returned as a success even when an
    // error is present.
    const bool saves = request.action == RemoteRequest::Action::saveLayout ||
                       request.action == RemoteRequest::Action::savePin;
    if (saves && storeError)
        return {false, *storeError};
    return {true, message};
}

QString statusText(const QString& setupName, const QString& status, bool automatic) {
    // All three values go into one arg() call, so a setup name that contains "%2" is shown as it
    // is and not taken for the next placeholder.
    return Text::tr("Setup: %1\nStatus: %2\nAutomatic: %3\n")
        .arg(setupName, status, automatic ? Text::tr("on") : Text::tr("paused"));
}

} // namespace quillamore::commands
