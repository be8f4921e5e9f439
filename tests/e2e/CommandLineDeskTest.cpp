/*
 * Checks the command line end to end: a test opens windows on a two-monitor desk, starts the
 * program, runs commands against it and reads the window frames back from the desk. In these tests
 * exit code 0 means done, 1 means refused with the reason on the error stream, and 2 means that no
 * program is running. The order of opening matters. The program's settings window takes the focus
 * when it comes, so tests about the focused window open theirs after the start, while tests that
 * find windows by title open them before.
 */
#include "Desk.h"
#include "FakeLogind.h"
#include "ProgramHome.h"
#include "Story.h"
#include "support/BusInterface.h"
#include "support/EdidBlock.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace quillamore {

// The real quillamore binary on the X test desk, running, and the same binary as a command asking it over
// the desk's session bus: what each command does to the windows, what it prints and how it exits.

namespace {

const QString left = QStringLiteral("Left note");
const QString right = QStringLiteral("Right note");

using e2e::Result;
using e2e::within2;

// Has to equal the second part of the --class argument given to the test clients, since windows
// are looked up by this name together with their title.
const QString notes = QStringLiteral("Notes");

class CommandLineDesk : public e2e::Story {
protected:
    // Starts the program and waits until it answers on the bus and watches the desk.
    void startProgram() {
        // The home is marked before the binary starts, and each wait has to succeed before the
        // next step. A failed ASSERT leaves this function alone, not the test, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(home.markOpenedBefore());
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.monitors());
        // Without a tray the program opens its settings window instead; it takes the focus when it comes,
        // so the tests' own windows open after it.
        ASSERT_TRUE(program.runsUntil([] { return e2e::settingsWindow().has_value(); }))
            << "the settings window never came; stderr:\n"
            << program.stderrText();
    }

    Result command(const QStringList& arguments) const { return program.command(arguments); }

    // Asks the desk anew on each call. Callers use value_or with a default window, so a missing
    // one gives a default frame to compare and no access to an empty optional.
    std::optional<SavedWindow> live(const QString& title) { return hands->live(notes, title); }

    void moveWindow(const QString& title, const Rect& target) {
        ASSERT_TRUE(hands->move(notes, title, target));
    }
};

TEST_F(CommandLineDesk, WithoutTheProgramEveryCommandSaysItIsNotRunning) {
    // The program is never started in this test. Each command must fail in the same way, whatever
    // its arguments are.
    for (const QStringList& arguments :
         {QStringList{"status"}, QStringList{"list", "--json"}, QStringList{"save"},
          QStringList{"restore", "--pin", "Work"}, QStringList{"move-window", "2"}, QStringList{"pause"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Result result = command(arguments);
        // Code 2 sets this apart from a refusal by a running program, which exits with 1, so a
        // script can tell the two.
        EXPECT_EQ(result.code, 2) << result;
        EXPECT_EQ(result.err, QStringLiteral("Quillamore is not running.")) << result;
        EXPECT_TRUE(result.out.isEmpty()) << result;
    }
}

TEST_F(CommandLineDesk, APinnedLayoutComesBackByNameInAnyCase) {
    ASSERT_NO_FATAL_FAILURE(openNotes());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Both frames are read before the pin is made, because they are what the restore is measured
    // against at the end.
    const Rect leftPinned = live(left).value_or(SavedWindow{}).frame;
    const Rect rightPinned = live(right).value_or(SavedWindow{}).frame;

    const Result pinned = command({QStringLiteral("pin"), QStringLiteral("Work")});
    ASSERT_EQ(pinned.code, 0) << pinned;
    EXPECT_EQ(pinned.out, QStringLiteral("Saved \u201CWork\u201D.")) << pinned;

    // Both windows are moved and resized, so the restore has to bring back position and size;
    // otherwise the comparison could pass without any work done.
    ASSERT_NO_FATAL_FAILURE(moveWindow(left, Rect{600, 400, 420, 320}));
    ASSERT_NO_FATAL_FAILURE(moveWindow(right, Rect{200, 150, 500, 350}));

    // Asks for the layout in lower case although it was pinned as Work.
    const Result restored =
        command({QStringLiteral("restore"), QStringLiteral("--pin"), QStringLiteral("work")});
    ASSERT_EQ(restored.code, 0) << restored;
    EXPECT_FALSE(restored.out.isEmpty()) << restored;
    // the answer comes when the run has ended: the windows are back already
    EXPECT_TRUE(within2(live(left).value_or(SavedWindow{}).frame, leftPinned));
    EXPECT_TRUE(within2(live(right).value_or(SavedWindow{}).frame, rightPinned));

    // what the menu would not take either
    struct Refused {
        QStringList arguments;
        const char* says;
    };
    // The texts are matched as parts of the error, so a telling fragment is enough. Pinning WORK
    // is refused since names are compared without regard to case, and 0 and 3 sit just outside the
    // valid range of 1 to 2.
    const std::vector<Refused> refusals = {
        {{"restore", "--pin", "Home"}, "No pinned layout named \u201CHome\u201D for these displays."},
        {{"pin", "WORK"}, "already"},
        {{"move-window", "3"}, "There is no display 3; the displays are numbered 1 to 2."},
        {{"move-window", "0"}, "There is no display 0"},
        {{"move-window", "two"}, "\u201Ctwo\u201D is not a display number."},
    };
    for (const Refused& refusal : refusals) {
        SCOPED_TRACE(refusal.arguments.join(' ').toStdString());
        const Result result = command(refusal.arguments);
        EXPECT_EQ(result.code, 1) << result;
        // The curly quotes in the expected texts are UTF-8 bytes in a plain string, so they have
        // to be decoded before the comparison.
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(refusal.says))) << result;
        EXPECT_TRUE(result.out.isEmpty()) << result;
    }
}

TEST_F(CommandLineDesk, MoveWindowTakesTheFocusedWindowToThatDisplay) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // opened after the program, so it has the focus when the command comes
    client = desk->startClient(
        {"--class", "notes,Notes", "--title", left, "--geometry", "400x300+100+120", "--open", "1"});
    ASSERT_NE(client, nullptr);
    // Makes sure the window starts on the left monitor, which is 1440 wide; otherwise the check
    // after the move would hold without a move.
    ASSERT_LT(live(left).value_or(SavedWindow{}).frame.x, 1440);

    const Result moved = command({QStringLiteral("move-window"), QStringLiteral("2")});
    ASSERT_EQ(moved.code, 0) << moved;
    const Rect frame = live(left).value_or(SavedWindow{}).frame;
    // display 2 in desk order is the right monitor, 1920×1080 at (1440, 0)
    EXPECT_GE(frame.x, 1440) << frame.x << "," << frame.y;
    // The right edge has to fit as well: 1440 + 1920 = 3360 is where the second monitor ends.
    EXPECT_LE(frame.x + frame.width, 1440 + 1920) << frame.x << "," << frame.y;
}

// Offices buy monitors in pairs: the same maker, model and the serial 0x01010101 many makers write into
// every unit.
TEST_F(CommandLineDesk, BetweenIdenticalMonitorsMoveWindowTakesTheFocusedWindowToThatDisplay) {
    // Both outputs get this same block, so nothing in it can tell one monitor from the other.
    const QByteArray twin = edidBlock("GSM", 0x5b09, 0x01010101, {{0xfc, "LG HDR 4K"}});
    ASSERT_TRUE(desk->setEdid(QStringLiteral("DUMMY0"), twin));
    ASSERT_TRUE(desk->setEdid(QStringLiteral("DUMMY1"), twin));
    // The desk takes up the new blocks with a delay. The program is started after both names have
    // changed, so it never sees the earlier monitors.
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        const QList<Display> displays = hands->displays();
        return displays.size() == 2 && displays[0].name == QStringLiteral("LG HDR 4K") &&
               displays[1].name == QStringLiteral("LG HDR 4K");
    }));
    // The setup key joins the display ids with a bar. Two different parts show that the twins
    // still get ids of their own.
    const QStringList ids = hands->setup().split(QLatin1Char('|'));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[0].toStdString(), ids[1].toStdString());

    ASSERT_NO_FATAL_FAILURE(startProgram());
    client = desk->startClient(
        {"--class", "notes,Notes", "--title", left, "--geometry", "400x300+100+120", "--open", "1"});
    ASSERT_NE(client, nullptr);
    struct Move {
        const char* display;
        Rect monitor;
    };
    // The window opens on display 1, so going to 2, then 1, then 2 again makes it cross over at
    // every step. If the twins were mixed up, at least one step would leave it on the wrong
    // monitor.
    for (const Move& move : {Move{"2", Rect{1440, 0, 1920, 1080}}, Move{"1", Rect{0, 0, 1440, 900}},
                             Move{"2", Rect{1440, 0, 1920, 1080}}}) {
        SCOPED_TRACE(move.display);
        const Result moved = command({QStringLiteral("move-window"), QString::fromLatin1(move.display)});
        ASSERT_EQ(moved.code, 0) << moved;
        const Rect frame = live(left).value_or(SavedWindow{}).frame;
        EXPECT_GE(frame.x, move.monitor.x) << e2e::describe(frame);
        EXPECT_LE(frame.maxX(), move.monitor.maxX()) << e2e::describe(frame);
        EXPECT_LE(frame.maxY(), move.monitor.maxY()) << e2e::describe(frame);
    }
}

TEST_F(CommandLineDesk, StatusAndListPrintWhatTheMenuShows) {
    ASSERT_NO_FATAL_FAILURE(openNotes());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // A saved layout and a pin have to exist first, because the list below is checked for both.
    ASSERT_EQ(command({QStringLiteral("save")}).code, 0);
    ASSERT_EQ(command({QStringLiteral("pin"), QStringLiteral("Two notes")}).code, 0);

    const Result status = command({QStringLiteral("status")});
    ASSERT_EQ(status.code, 0) << status;
    const QStringList lines = status.out.split(QLatin1Char('\n'));
    // Asserted before the lines are indexed. A newline left at the end of the output would also
    // show up here, as a fourth line.
    ASSERT_EQ(lines.size(), 3) << status;
    // a setup of two unnamed displays is called as the menu calls it
    EXPECT_EQ(lines.at(0), QStringLiteral("Setup: 2-display setup")) << status;
    EXPECT_EQ(lines.at(1), QStringLiteral("Status: Monitoring")) << status;
    EXPECT_EQ(lines.at(2), QStringLiteral("Automatic: on")) << status;

    const Result list = command({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(list.code, 0) << list;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(list.out.toUtf8(), &error);
    // A parse error leaves the document without an array, so this one check covers broken JSON
    // too, and the parser's message is printed with it.
    ASSERT_TRUE(document.isArray()) << error.errorString().toStdString() << list;
    ASSERT_EQ(document.array().size(), 1) << list;
    const QJsonObject setup = document.array().first().toObject();
    EXPECT_EQ(setup.value(QStringLiteral("key")).toString(), hands->setup());
    EXPECT_EQ(setup.value(QStringLiteral("label")).toString(), QStringLiteral("2-display setup"));
    EXPECT_TRUE(setup.value(QStringLiteral("current")).toBool());
    // A lower bound and not an exact count: the two notes must be in it, and further windows do no
    // harm.
    EXPECT_GE(setup.value(QStringLiteral("windows")).toInt(), 2);
    const QJsonArray pins = setup.value(QStringLiteral("pins")).toArray();
    ASSERT_EQ(pins.size(), 1) << list;
    EXPECT_EQ(pins.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Two notes"));
    EXPECT_GE(pins.first().toObject().value(QStringLiteral("windows")).toInt(), 2);

    const Result table = command({QStringLiteral("list")});
    ASSERT_EQ(table.code, 0) << table;
    // The asterisk marks the current setup, and its pins follow indented by four spaces.
    EXPECT_TRUE(table.out.startsWith(QStringLiteral("* 2-display setup"))) << table;
    EXPECT_TRUE(table.out.contains(QStringLiteral("    Two notes"))) << table;

    const Result paused = command({QStringLiteral("pause")});
    ASSERT_EQ(paused.code, 0) << paused;
    EXPECT_EQ(paused.out, QStringLiteral("Automatic capture and restore paused.")) << paused;
    // Status is asked again after pause and after resume, so the change is seen in the running
    // program and not just in the answer to the command.
    EXPECT_TRUE(command({QStringLiteral("status")}).out.contains(QStringLiteral("Status: Paused")));
    EXPECT_EQ(command({QStringLiteral("resume")}).code, 0);
    EXPECT_TRUE(command({QStringLiteral("status")}).out.contains(QStringLiteral("Automatic: on")));
}

TEST_F(CommandLineDesk, WhileTheSessionIsInactiveWindowCommandsAreRefused) {
    // Registered before the program starts, so the program finds this login service from the
    // beginning. As a local object it lasts until the test ends.
    FakeLogind logind;
    ASSERT_TRUE(logind.isRegistered());
    ASSERT_NO_FATAL_FAILURE(openNotes());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Pinned while the session is still active, so the restore below names a layout that exists
    // and can be refused just for the session's sake.
    ASSERT_EQ(command({QStringLiteral("pin"), QStringLiteral("Work")}).code, 0);

    logind.lock();
    logind.setLockedHint(true);
    // The program learns of the lock with a delay, so status is polled for up to 10 seconds. It
    // also shows that status still answers while the window commands are refused.
    ASSERT_TRUE(desk::Desk::waitUntil(
        [&] { return command({QStringLiteral("status")}).out.contains(QStringLiteral("Session inactive")); },
        10000));
    for (const QStringList& arguments : {QStringList{"save"}, QStringList{"restore", "--pin", "Work"},
                                         QStringList{"move-window", "1"}, QStringList{"identify"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Result result = command(arguments);
        EXPECT_EQ(result.code, 1) << result;
        EXPECT_EQ(result.err, QStringLiteral("The session is inactive; try again when it is back."))
            << result;
    }
}

// The interface as described, in a fixed order.
QStringList described(const QByteArray& xml) {
    QStringList lines = describedInterface(xml);
    // The running program and the installed file may list the same members in a different order,
    // and that alone must not fail the comparison.
    lines.sort();
    return lines;
}

TEST_F(CommandLineDesk, TheRunningInterfaceIsTheInstalledOne) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Located from the path of this source file, so the test does not depend on the directory it
    // is run from.
    QFile installed(QFileInfo(QStringLiteral(__FILE__))
                        .dir()
                        .filePath(QStringLiteral("../../data/org.quillamore.Quillamore.xml")));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << installed.fileName().toStdString();

    QProcess gdbus;
    // With the environment of the test home, gdbus talks to the desk's session bus and not to that
    // of whoever runs the tests.
    gdbus.setProcessEnvironment(home.environment());
    gdbus.start(QStringLiteral("gdbus"), {"introspect", "--session", "--dest", "org.quillamore.Quillamore",
                                          "--object-path", "/org/quillamore/Quillamore", "--xml"});
    ASSERT_TRUE(gdbus.waitForFinished(10000));
    ASSERT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    const QStringList running = described(gdbus.readAllStandardOutput());
    // Two empty descriptions would compare as equal, so an empty one is ruled out first.
    ASSERT_FALSE(running.isEmpty());
    EXPECT_EQ(running, described(installed.readAll()));

    // the properties are those the menu shows
    QProcess get;
    get.setProcessEnvironment(home.environment());
    get.start(QStringLiteral("gdbus"),
              {"call", "--session", "--dest", "org.quillamore.Quillamore", "--object-path",
               "/org/quillamore/Quillamore", "--method", "org.freedesktop.DBus.Properties.Get",
               "org.quillamore.Quillamore", "Status"});
    ASSERT_TRUE(get.waitForFinished(10000));
    // gdbus prints the reply as a tuple holding a variant with the text inside, hence the brackets
    // around the status; trimming removes the newline at the end.
    EXPECT_EQ(QString::fromUtf8(get.readAllStandardOutput()).trimmed(), QStringLiteral("(<'Monitoring'>,)"));
}

} // namespace

} // namespace quillamore
