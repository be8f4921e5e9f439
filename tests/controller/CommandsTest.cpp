/*
 * Checks the functions in commands as plain input and output, without creating a controller or a
 * bus. Arguments go through parse, requests through refusal with a hand-built State, and finished
 * runs through outcome; each of these has a table of rows, a printer and one parameterized test.
 * The setup list is followed further: setupsJson turns profiles into JSON, and setupsTable turns
 * that same JSON into text. The small builders at the top make fresh data for each call, so rows
 * don't influence one another.
 */
#include "controller/Commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillamore {

// The command line's words, the checks a bus request passes before it reaches the controller, and the
// lists scripts read.

namespace {

using commands::CommandLine;
using Action = RemoteRequest::Action;

// Puts the program name in front, as in a real argument list, so words({"save"}) gives
// "quillamore", "save". A row therefore lists only what the user types after the program's name.
QStringList words(std::initializer_list<const char*> list) {
    QStringList result{QStringLiteral("quillamore")};
    for (const char* word : list)
        result.append(QString::fromUtf8(word));
    return result;
}

// Each call draws a new id, so windows made here differ in their id even though their other fields
// are equal.
SavedWindow window() {
    return SavedWindow{QUuid::createUuid(), QStringLiteral("notes"), {}, QStringLiteral("Note"), {}, {}, {}};
}

// A count of 0 is valid and gives a pin that exists but holds no windows, which the refusal table
// needs.
PinnedLayout pin(const QString& name, int windows) {
    PinnedLayout pinned{QUuid::createUuid(), name, {}};
    for (int i = 0; i < windows; ++i)
        pinned.layout.windows.append(window());
    return pinned;
}

// The setup's own layout has one display and two windows however many pins are passed in. Tests
// that count windows rely on that 2 being separate from the counts inside the pins.
Profile profile(QList<PinnedLayout> pins) {
    Profile result;
    result.layout.displays = {Display{QStringLiteral("A"), QStringLiteral("Left"), {}, {}, true}};
    result.layout.windows = {window(), window()};
    result.pins = std::move(pins);
    return result;
}

// ---- the words

struct ParseCase {
    // The defaults let a row stop after the last field it cares about. As the fields are
    // positional, a row that expects a text has to spell out request, json and verbose first.
    const char* name;
    QStringList arguments;
    CommandLine::Kind kind;
    // Compared only when kind is call; in rows of another kind it is just a placeholder.
    RemoteRequest request = {};
    bool json = false;
    bool verbose = false;
    const char* textHas = ""; // help, version, usage
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineWords : public testing::TestWithParam<ParseCase> {};

// The three checks after the if run for rows of each kind, so a plain command that wrongly came
// back with json or verbose set would fail too. The parsed text is printed on a mismatch because
// for a usage mistake it holds the explanation.
TEST_P(CommandLineWords, BecomeTheRequestOrTheMistake) {
    const ParseCase& c = GetParam();
    const CommandLine line = commands::parse(c.arguments);
    EXPECT_EQ(line.kind, c.kind) << line.text.toStdString();
    if (c.kind == CommandLine::Kind::call) {
        EXPECT_EQ(line.request.action, c.request.action);
        EXPECT_EQ(line.request.name, c.request.name);
        EXPECT_EQ(line.request.number, c.request.number);
        EXPECT_EQ(line.request.on, c.request.on);
    }
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.verbose, c.verbose);
    EXPECT_TRUE(line.text.contains(QString::fromUtf8(c.textHas))) << line.text.toStdString();
}

// Some rows pin down less obvious rules. "restorePinBefore" shows that the option may stand ahead
// of its command and be joined by an equals sign: "--pin=Two words" and "restore" become
// restorePin with the name "Two words". Pause and resume share one action and differ only in the
// on flag. "-h" wins over a command given with it. The lambda at the end turns the row names into
// test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLineWords,
    testing::Values(
        ParseCase{"nothing", words({}), CommandLine::Kind::start},
        ParseCase{"verbose", words({"--verbose"}), CommandLine::Kind::start, {}, false, true},
        ParseCase{"save", words({"save"}), CommandLine::Kind::call, {Action::saveLayout, {}, 0, false}},
        ParseCase{
            "restore", words({"restore"}), CommandLine::Kind::call, {Action::restoreLayout, {}, 0, false}},
        ParseCase{"restorePin",
                  words({"restore", "--pin", "Work"}),
                  CommandLine::Kind::call,
                  {Action::restorePin, QStringLiteral("Work"), 0, false}},
        ParseCase{"restorePinBefore",
                  words({"--pin=Two words", "restore"}),
                  CommandLine::Kind::call,
                  {Action::restorePin, QStringLiteral("Two words"), 0, false}},
        ParseCase{"pin",
                  words({"pin", "My desk"}),
                  CommandLine::Kind::call,
                  {Action::savePin, QStringLiteral("My desk"), 0, false}},
        ParseCase{"undo", words({"undo"}), CommandLine::Kind::call, {Action::undo, {}, 0, false}},
        ParseCase{"move",
                  words({"move-window", "2"}),
                  CommandLine::Kind::call,
                  {Action::moveFocusedWindow, {}, 2, false}},
        // the range is the running program's to check: only it knows the displays
        ParseCase{"moveZero",
                  words({"move-window", "0"}),
                  CommandLine::Kind::call,
                  {Action::moveFocusedWindow, {}, 0, false}},
        ParseCase{"identify", words({"identify"}), CommandLine::Kind::call, {Action::identify, {}, 0, false}},
        ParseCase{"pause", words({"pause"}), CommandLine::Kind::call, {Action::setAutomatic, {}, 0, false}},
        ParseCase{"resume", words({"resume"}), CommandLine::Kind::call, {Action::setAutomatic, {}, 0, true}},
        ParseCase{
            "settings", words({"settings"}), CommandLine::Kind::call, {Action::openSettings, {}, 0, false}},
        ParseCase{"status", words({"status"}), CommandLine::Kind::status},
        ParseCase{"list", words({"list"}), CommandLine::Kind::list},
        ParseCase{"listJson", words({"list", "--json"}), CommandLine::Kind::list, {}, true},
        ParseCase{"help", words({"--help"}), CommandLine::Kind::help, {}, false, false, "move-window N"},
        ParseCase{"helpWithCommand",
                  words({"restore", "-h"}),
                  CommandLine::Kind::help,
                  {},
                  false,
                  false,
                  "settings"},
        ParseCase{
            "version", words({"--version"}), CommandLine::Kind::version, {}, false, false, "quillamore "},
        ParseCase{"unknown", words({"frob"}), CommandLine::Kind::usage, {}, false, false, "not a command"},
        ParseCase{"notANumber",
                  words({"move-window", "two"}),
                  CommandLine::Kind::usage,
                  {},
                  false,
                  false,
                  "not a display number"},
        ParseCase{"moveWithoutNumber",
                  words({"move-window"}),
                  CommandLine::Kind::usage,
                  {},
                  false,
                  false,
                  "one display number"},
        ParseCase{"pinWithoutName", words({"pin"}), CommandLine::Kind::usage, {}, false, false, "one name"},
        ParseCase{"pinTwoWords",
                  words({"pin", "My", "desk"}),
                  CommandLine::Kind::usage,
                  {},
                  false,
                  false,
                  "in quotes"},
        ParseCase{"extraWord",
                  words({"save", "now"}),
                  CommandLine::Kind::usage,
                  {},
                  false,
                  false,
                  "takes no argument"},
        ParseCase{"jsonElsewhere",
                  words({"status", "--json"}),
                  CommandLine::Kind::usage,
                  {},
                  false,
                  false,
                  "only with list"},
        ParseCase{"pinOption",
                  words({"save", "--pin", "Work"}),
                  CommandLine::Kind::usage,
                  {},
                  false,
                  false,
                  "only with restore"},
        ParseCase{"pinOptionWithoutName",
                  words({"restore", "--pin"}),
                  CommandLine::Kind::usage,
                  {},
                  false,
                  false,
                  "--pin"},
        ParseCase{"unknownOption", words({"--frob"}), CommandLine::Kind::usage, {}, false, false, "frob"}),
    [](const testing::TestParamInfo<ParseCase>& c) { return std::string(c.param.name); });

// The words are listed by hand, so a new command has to be added here to be covered. EXPECT lets
// the loop go on after a miss, and one run then names all the absent words.
TEST(CommandLineHelp, HasALineForEveryCommand) {
    const QString help = commands::parse(words({"--help"})).text;
    for (const char* command :
         {"save", "restore", "--pin NAME", "pin NAME", "undo", "move-window N", "identify", "pause", "resume",
          "status", "list", "--json", "settings", "--version", "--verbose"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(command))) << command;
}

// ---- the checks before the controller

commands::State ready() {
    // The baseline in which ordinary requests pass: access is granted, there are two displays, and
    // the current setup has a pin with two windows and one with none. Flags not set here keep
    // their defaults, and a row alters only what it is about. Changing the display count or the
    // pin names here shifts the expectations of the rows below.
    commands::State state;
    state.trusted = true;
    state.displays = 2;
    state.current = profile({pin(QStringLiteral("Work"), 2), pin(QStringLiteral("Empty"), 0)});
    return state;
}

struct RefusalCase {
    const char* name;
    RemoteRequest request;
    // Applied to a fresh ready() state before the request is judged. Rows that want the baseline
    // leave it empty, and the test checks for that because calling an empty std::function throws.
    std::function<void(commands::State&)> change;
    // No value means the request must be accepted.
    std::optional<QString> refused; // a part of the reason
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RequestChecks : public testing::TestWithParam<RefusalCase> {};

// The ASSERT compares whether there is a refusal at all, and prints the unexpected reason if there
// is one. After it both optionals are either filled or empty, so testing one is enough before both
// are dereferenced.
TEST_P(RequestChecks, RefuseWhatTheMenuWouldNotDo) {
    const RefusalCase& c = GetParam();
    commands::State state = ready();
    if (c.change)
        c.change(state);
    const std::optional<QString> refused = commands::refusal(c.request, state);
    ASSERT_EQ(refused.has_value(), c.refused.has_value()) << refused.value_or(QString()).toStdString();
    if (refused) {
        EXPECT_TRUE(refused->contains(*c.refused)) << refused->toStdString();
    }
}

// Named changes for the states that several rows share; a change needed by one row is written in
// the row itself.
const auto suspended = [](commands::State& state) { state.suspended = true; };
const auto acting = [](commands::State& state) { state.acting = true; };
const auto untrusted = [](commands::State& state) { state.trusted = false; };
// Stands for connected displays that have no saved setup yet. Restoring is then refused, while
// saving a first pin is still allowed.
const auto unsaved = [](commands::State& state) { state.current.reset(); };

// The on flag is fixed at false, so a setAutomatic request built here is a pause. The request with
// a 61-character name is written out in its row instead, since its name is generated.
RemoteRequest request(Action action, const char* name = "", int number = 0) {
    return {action, QString::fromUtf8(name), number, false};
}

// Pin names are matched without regard to case or outer spaces: " wORK " restores "Work", and
// saving "work" counts as taken. A name of 61 characters is refused with a reason that mentions
// 60. With two displays, the numbers 1 and 2 pass while 0, 3 and -1 are refused; with the count
// changed to 1, the number 2 is refused as well. Identify passes without access but not while
// suspended.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestChecks,
    testing::Values(
        RefusalCase{"save", request(Action::saveLayout), {}, std::nullopt},
        RefusalCase{"saveSuspended", request(Action::saveLayout), suspended, QStringLiteral("inactive")},
        RefusalCase{"saveUntrusted", request(Action::saveLayout), untrusted, QStringLiteral("X11 session")},
        RefusalCase{"moveWithoutTheExtension", request(Action::moveFocusedWindow, "", 2),
                    [](commands::State& state) {
                        // Missing access alone gives the sentence about an X11 session, as in
                        // "saveUntrusted". Setting the route as well selects the GNOME Shell
                        // sentence, and the untouched extension status reads as not enabled.
                        state.trusted = false;
                        state.route = AccessRoute::shellExtension;
                    },
                    QStringLiteral("needs its GNOME Shell extension, which is not enabled")},
        RefusalCase{"saveActing", request(Action::saveLayout), acting, QStringLiteral("busy")},
        RefusalCase{"saveWithoutDisplays", request(Action::saveLayout),
                    [](commands::State& state) { state.displays = 0; }, QStringLiteral("No displays")},
        RefusalCase{"restore", request(Action::restoreLayout), {}, std::nullopt},
        RefusalCase{"restoreUnsaved", request(Action::restoreLayout), unsaved,
                    QStringLiteral("No saved layout")},
        RefusalCase{"restorePinOtherCase", request(Action::restorePin, " wORK "), {}, std::nullopt},
        RefusalCase{"restorePinUnknown",
                    request(Action::restorePin, "Home"),
                    {},
                    QStringLiteral("No pinned layout named \u201CHome\u201D")},
        RefusalCase{"restorePinUnsaved", request(Action::restorePin, "Work"), unsaved,
                    QStringLiteral("No pinned layout")},
        RefusalCase{
            "restorePinEmpty", request(Action::restorePin, "empty"), {}, QStringLiteral("no saved windows")},
        RefusalCase{"restorePinSuspended", request(Action::restorePin, "Work"), suspended,
                    QStringLiteral("inactive")},
        RefusalCase{"savePin", request(Action::savePin, "Evening"), {}, std::nullopt},
        RefusalCase{"savePinFirstOfSetup", request(Action::savePin, "Evening"), unsaved, std::nullopt},
        RefusalCase{"savePinTaken", request(Action::savePin, "work"), {}, QStringLiteral("already")},
        RefusalCase{"savePinBlank", request(Action::savePin, "   "), {}, QStringLiteral("")},
        RefusalCase{"savePinTooLong",
                    {Action::savePin, QString(61, QLatin1Char('x')), 0, false},
                    {},
                    QStringLiteral("60")},
        RefusalCase{"undo", request(Action::undo), [](commands::State& state) { state.hasUndo = true; },
                    std::nullopt},
        RefusalCase{"undoNothing", request(Action::undo), {}, QStringLiteral("no restore to undo")},
        RefusalCase{"moveFirst", request(Action::moveFocusedWindow, "", 1), {}, std::nullopt},
        RefusalCase{"moveLast", request(Action::moveFocusedWindow, "", 2), {}, std::nullopt},
        RefusalCase{"moveZero",
                    request(Action::moveFocusedWindow, "", 0),
                    {},
                    QStringLiteral("no display 0; the displays are numbered 1 to 2")},
        RefusalCase{
            "movePastTheLast", request(Action::moveFocusedWindow, "", 3), {}, QStringLiteral("no display 3")},
        RefusalCase{
            "moveNegative", request(Action::moveFocusedWindow, "", -1), {}, QStringLiteral("no display -1")},
        RefusalCase{"moveOneDisplay", request(Action::moveFocusedWindow, "", 2),
                    [](commands::State& state) { state.displays = 1; }, QStringLiteral("only display 1")},
        RefusalCase{"moveSuspended", request(Action::moveFocusedWindow, "", 1), suspended,
                    QStringLiteral("inactive")},
        RefusalCase{"identify", request(Action::identify), untrusted, std::nullopt},
        RefusalCase{"identifySuspended", request(Action::identify), suspended, QStringLiteral("inactive")},
        // pausing and the settings are the user's whatever the desk is doing
        RefusalCase{"pauseSuspended", request(Action::setAutomatic),
                    [](commands::State& state) {
                        // All three obstacles are set at once, so the row fails if any of these
                        // checks is applied before the action is looked at.
                        state.suspended = state.acting = true;
                        state.trusted = false;
                    },
                    std::nullopt},
        RefusalCase{"settingsActing", request(Action::openSettings), acting, std::nullopt}),
    [](const testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.name); });

// ---- the answer once a run has ended

struct OutcomeCase {
    const char* name;
    RemoteRequest request;
    // What the storage reports after the run; no value means it has no problem to report.
    std::optional<QString> storeError;
    // Compared as a whole, so both the success flag and the complete text have to match.
    RemoteReply expected;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

class RunOutcomes : public testing::TestWithParam<OutcomeCase> {};

// The message may be an earlier save's: a save that wrote nothing must not pass for done.
TEST_P(RunOutcomes, ASaveThatWroteNothingIsRefusedWithTheStorageProblem) {
    const OutcomeCase& c = GetParam();
    // Every row passes the same success message. For saveLayout and savePin a storage error must
    // replace it and turn the flag to false; for restoreLayout and undo the message must come
    // through with the flag still true.
    EXPECT_EQ(commands::outcome(c.request, QStringLiteral("Saved 2 windows for Desk."), c.storeError),
              c.expected);
}

// The rows expect this text back in full, so outcome may not shorten it or wrap it in a sentence
// of its own.
const QString unreadable =
    QStringLiteral("Your saved setups could not be read. The original file is preserved. "
                   "The file is empty.");
const QString unwritable =
    QStringLiteral("Could not save this setup. Could not write “profiles.json”: full.");

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunOutcomes,
    testing::Values(
        OutcomeCase{"saved", request(Action::saveLayout), std::nullopt, {true, "Saved 2 windows for Desk."}},
        OutcomeCase{"saveUnreadableFile", request(Action::saveLayout), unreadable, {false, unreadable}},
        OutcomeCase{"saveUnwritableFile", request(Action::saveLayout), unwritable, {false, unwritable}},
        OutcomeCase{"pinUnreadableFile", request(Action::savePin, "Work"), unreadable, {false, unreadable}},
        OutcomeCase{
            "pinSaved", request(Action::savePin, "Work"), std::nullopt, {true, "Saved 2 windows for Desk."}},
        // a restore writes nothing, so the file's trouble is not its own
        OutcomeCase{"restoreUnreadableFile",
                    request(Action::restoreLayout),
                    unreadable,
                    {true, "Saved 2 windows for Desk."}},
        OutcomeCase{
            "undoUnwritableFile", request(Action::undo), unwritable, {true, "Saved 2 windows for Desk."}}),
    [](const testing::TestParamInfo<OutcomeCase>& c) { return std::string(c.param.name); });

// ---- the lists

TEST(SetupList, MarksTheConnectedSetupAndCountsTheWindows) {
    // Gives home three different counts, 2 windows in its own layout and 3 and 1 in its pins, so
    // that a number taken from the wrong place shows up. The accented name checks that text
    // outside ASCII survives the trip through JSON.
    Profile home = profile({pin(QStringLiteral("Work"), 3), pin(QStringLiteral("Évening"), 1)});
    home.name = QStringLiteral("Home");
    Profile office = profile({});
    // The map below is keyed by id(), and two setups with equal ids would collapse into one entry.
    // Office therefore gets a display of its own, and one window fewer than home.
    office.layout.displays.first().id = QStringLiteral("B");
    office.layout.windows.removeLast();
    const Profiles profiles{{home.id(), home}, {office.id(), office}};

    const QJsonArray setups = QJsonDocument::fromJson(commands::setupsJson(profiles, home.id())).array();
    // Malformed JSON would give an empty array here, so this check covers parsing as well as the
    // number of setups, and it guards the indexing that follows.
    ASSERT_EQ(setups.size(), 2);
    const QJsonObject first = setups.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("key")).toString(), home.id());
    EXPECT_EQ(first.value(QStringLiteral("label")).toString(), QStringLiteral("Home"));
    EXPECT_TRUE(first.value(QStringLiteral("current")).toBool());
    // Counts the setup's own layout only; the 3 and 1 windows of its pins are not added.
    EXPECT_EQ(first.value(QStringLiteral("windows")).toInt(), 2);
    const QJsonArray pins = first.value(QStringLiteral("pins")).toArray();
    ASSERT_EQ(pins.size(), 2);
    // Pins keep the order they have in the profile, so the second one passed to profile() is at
    // index 1.
    EXPECT_EQ(pins.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Évening"));
    EXPECT_EQ(pins.at(1).toObject().value(QStringLiteral("windows")).toInt(), 1);
    EXPECT_FALSE(setups.at(1).toObject().value(QStringLiteral("current")).toBool());

    const QJsonObject current =
        QJsonDocument::fromJson(commands::currentJson(profiles, office.id())).object();
    EXPECT_EQ(current.value(QStringLiteral("key")).toString(), office.id());
    // "C" is the id of neither setup. The answer is then the JSON word null, which a script can
    // still parse, and not an empty text or an empty object.
    EXPECT_EQ(commands::currentJson(profiles, QStringLiteral("C")), QByteArray("null"));

    // The table is made from the JSON bytes and not from the profiles, so it can show only what
    // setupsJson writes.
    const std::optional<QString> table = commands::setupsTable(commands::setupsJson(profiles, home.id()));
    ASSERT_TRUE(table.has_value());
    const QStringList lines = table->split(QLatin1Char('\n'));
    // Home, its two pins and office take one line each, which makes four. More are allowed because
    // split() yields an extra empty piece after a final newline.
    ASSERT_GE(lines.size(), 4);
    // The star marks the connected setup, whose id was passed to setupsJson; its pins follow on
    // their own lines, indented by four spaces.
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("* Home"))) << table->toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("2 windows"))) << table->toStdString();
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("    Work"))) << table->toStdString();
    // Checks the singular: "1 windows" would not end with "1 window".
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral("1 window"))) << table->toStdString();
    // the counts line up however long the names
    EXPECT_EQ(lines.at(0).indexOf(QStringLiteral("2 windows")),
              lines.at(1).indexOf(QStringLiteral("3 windows")));
}

// An empty list is a valid answer and gets a sentence of its own. No value is kept for input that
// is not a list, whether it is valid JSON of another shape, like the object here, or cannot be
// parsed at all, so a caller can tell the two situations apart.
TEST(SetupList, TableOfNothingOrOfSomethingElse) {
    EXPECT_EQ(commands::setupsTable("[]"), QStringLiteral("No saved setups yet.\n"));
    EXPECT_FALSE(commands::setupsTable("{\"key\": 1}").has_value());
    EXPECT_FALSE(commands::setupsTable("not json").has_value());
}

} // namespace

} // namespace quillamore
