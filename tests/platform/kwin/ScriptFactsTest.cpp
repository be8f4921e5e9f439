/*
 * Checks the functions that turn a KWin script's JSON into typed facts, and those that turn
 * placements into JSON for the script. One recorded report feeds most of the tests: readReport
 * parses it, and screens, display ids, window owners and changes are worked out from the result.
 * For the way out, a batch is built and read back as plain JSON, and the codes of an answer are
 * mapped to accessibility errors. The tests share only that constant text and edit copies of their
 * own, so their order does not matter.
 */
#include "platform/kwin/ScriptFacts.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <vector>

namespace quillamore::kwin {
namespace {

// One report as the script sends it, two outputs with the primary on the right of a smaller one.
const QByteArray recorded = R"({
  "windows": [
    {"id": "{a1}", "pid": 41, "resourceClass": "xterm", "resourceName": "xterm", "desktopFile": "",
     "caption": "~", "frame": {"x": 1500.4, "y": 100, "width": 484, "height": 316}, "output": "DP-2",
     "maximize": 0, "fullScreen": false, "minimized": true, "desktops": [1], "allDesktops": false,
     "moving": false},
    {"id": "{b2}", "pid": 0, "resourceClass": "", "resourceName": "", "desktopFile": "org.gtk.Demo",
     "caption": "Demo", "frame": {"x": 0, "y": 0, "width": 1280, "height": 800}, "output": "eDP-1",
     "maximize": 2, "fullScreen": false, "minimized": false, "desktops": [], "allDesktops": true}
  ],
  "outputs": [
    {"name": "DP-2", "manufacturer": "Dell Inc.", "model": "U2720Q", "serial": "ABC123",
     "geometry": {"x": 1280, "y": 0, "width": 1920, "height": 1080},
     "workArea": {"x": 1280, "y": 0, "width": 1920, "height": 1036}, "scale": 1},
    {"name": "eDP-1", "manufacturer": "", "model": "", "serial": "",
     "geometry": {"x": 0, "y": 280, "width": 1280, "height": 800}, "scale": 1.5}
  ],
  "active": "{b2}",
  "desktops": 2
})";

// The two windows differ on purpose: one lists its desktop, the other is on all of them, and the
// second also leaves out "moving", which a report may do and still be read.
TEST(ScriptFacts, ReadsARecordedReport) {
    const auto report = readReport(recorded);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->windows.size(), 2);
    const ScriptWindow& term = report->windows[0];
    // The recorded x of 1500.4 comes out as the whole pixel 1500.
    EXPECT_EQ(term.frame, (PixelRect{1500, 100, 484, 316}));
    EXPECT_TRUE(term.state.minimized);
    EXPECT_EQ(term.state.workspace, 1);
    // The desktop file is empty here, so the identifier falls back on the window's resource
    // strings. The other window has only a desktop file, and that is used.
    EXPECT_EQ(term.bundleIdentifier(), QStringLiteral("xterm"));
    const ScriptWindow& demo = report->windows[1];
    // KWin's mode 2 is horizontal only; on every desktop there is no one workspace
    EXPECT_FALSE(demo.state.maximizedVertically);
    EXPECT_TRUE(demo.state.maximizedHorizontally);
    EXPECT_TRUE(demo.state.sticky);
    EXPECT_EQ(demo.state.workspace, std::nullopt);
    EXPECT_EQ(demo.bundleIdentifier(), QStringLiteral("org.gtk.Demo"));
    // a window of no known process stands alone, never with another's
    EXPECT_LT(processKey(demo), 0);
    EXPECT_EQ(processKey(term), 41);
    // The second output was recorded without a work area, so its whole geometry stands in for it.
    EXPECT_EQ(report->outputs[1].workArea, report->outputs[1].geometry);
    EXPECT_EQ(report->active, QStringLiteral("{b2}"));
}

TEST(ScriptFacts, AReportThatDoesNotReadWholeIsNone) {
    QJsonObject good = QJsonDocument::fromJson(recorded).object();
    // Takes one key out of one list item and gives back the report as text. Qt's toArray and
    // toObject return copies, so the item goes back into the array and the array into the object;
    // without both steps the text would still be whole. The shared good object stays untouched for
    // the next case.
    const auto without = [&](const char* list, int index, const char* key) {
        QJsonObject o = good;
        QJsonArray items = o[QLatin1String(list)].toArray();
        QJsonObject item = items[index].toObject();
        item.remove(QLatin1String(key));
        items[index] = item;
        o[QLatin1String(list)] = items;
        return QJsonDocument(o).toJson();
    };
    QJsonObject noOutputs = good;
    noOutputs.remove(QStringLiteral("outputs"));
    // Some cases damage the first item and some the second: one bad entry anywhere refuses the
    // report as a whole, and is not just dropped from its list.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"not JSON", "{\"windows\": ["},
        {"not an object", "[]"},
        {"no outputs", QJsonDocument(noOutputs).toJson()},
        {"a window without a frame", without("windows", 0, "frame")},
        {"a window without an id", without("windows", 1, "id")},
        {"a window without its maximize mode", without("windows", 0, "maximize")},
        {"an output without a geometry", without("outputs", 0, "geometry")},
        {"an output without a name", without("outputs", 1, "name")},
    };
    for (const auto& [label, json] : cases) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(readReport(json));
    }
    // The flag is enough by itself: a report that carries it needs neither windows nor outputs.
    const auto unsupported = readReport("{\"unsupported\": true}");
    ASSERT_TRUE(unsupported);
    EXPECT_TRUE(unsupported->unsupported);
}

TEST(ScriptFacts, TheScreensStandInTheYUpSpaceOfThePrimaryWithIdsOfTheirOwn) {
    const auto report = readReport(recorded);
    ASSERT_TRUE(report);
    // The report measures y downwards across the whole layout, while the screens measure it
    // upwards from the lower left corner of the primary. A rectangle's y is therefore the
    // primary's bottom edge minus the rectangle's own bottom edge.
    const ScreenList list = screenList(report->outputs);
    ASSERT_EQ(list.screens.size(), 2);
    // the first output is the primary, whatever its place in the layout
    EXPECT_EQ(list.screens[0].frame, (Rect{0, 0, 1920, 1080}));
    // The work area ends at 1036 of 1080 pixels, so 1080 - 1036 = 44 are kept free at the bottom,
    // and that is its y here.
    EXPECT_EQ(list.screens[0].visibleFrame, (Rect{0, 44, 1920, 1036}));
    // x is 0 - 1280 = -1280. The panel's bottom edge is at 280 + 800 = 1080, level with the
    // primary's, so y is 0.
    EXPECT_EQ(list.screens[1].frame, (Rect{-1280, 0, 1280, 800}));
    // The model names a screen; where it is empty, as on the panel, the connector's name does.
    EXPECT_EQ(list.screens[0].localizedName, QStringLiteral("U2720Q"));
    EXPECT_EQ(list.screens[1].localizedName, QStringLiteral("eDP-1"));
    const QStringList ids = displayIds(report->outputs);
    const QString dell = ids[0];
    const QString panel = ids[1];
    // The panel reports no manufacturer, model or serial, so its id must be the one the shared
    // displayIds gives for a connector name alone.
    EXPECT_EQ(panel, quillamore::displayIds({{std::nullopt, QStringLiteral("eDP-1")}}).front());
    EXPECT_NE(dell, panel);
    // the same monitor on another connector is the same display
    QList<ScriptOutput> moved = report->outputs;
    moved[0].name = QStringLiteral("HDMI-1");
    EXPECT_EQ(displayIds(moved)[0], dell);
    // an identical twin beside it: two displays
    QList<ScriptOutput> twins = report->outputs;
    twins[1] = twins[0];
    // Manufacturer, model and serial are now equal on both, so only the connector can tell them
    // apart.
    twins[1].name = QStringLiteral("HDMI-2");
    const QStringList twinIds = displayIds(twins);
    EXPECT_NE(twinIds[0], twinIds[1]);
    // The list's own ids are keyed by screen number and must agree with displayIds, which is why
    // two screens may not share a number.
    EXPECT_EQ(list.ids.at(list.screens[0].screenNumber.toUInt()), dell);
    EXPECT_NE(list.screens[0].screenNumber.toUInt(), list.screens[1].screenNumber.toUInt());
}

TEST(ScriptFacts, ABatchGoesOutAndItsCodesComeBack) {
    WindowState state;
    state.maximizedVertically = true;
    state.workspace = 2;
    // The first placement asks for a frame only, the second for a state as well. The batch number
    // goes out as a string, and comes back as one in the answer below.
    const QByteArray work = batchWork(7, {{QStringLiteral("{a1}"), {10, 20, 300, 200}, std::nullopt},
                                          {QStringLiteral("{b2}"), {0, 0, 50, 60}, state}});
    const QJsonObject o = QJsonDocument::fromJson(work).object();
    EXPECT_EQ(o[QStringLiteral("batch")].toString(), QStringLiteral("7"));
    const QJsonArray frames = o[QStringLiteral("frames")].toArray();
    ASSERT_EQ(frames.size(), 2);
    // A plain placement leaves the key out altogether and does not send an empty state.
    EXPECT_FALSE(frames[0].toObject().contains(QStringLiteral("state")));
    const QJsonObject s = frames[1].toObject()[QStringLiteral("state")].toObject();
    EXPECT_TRUE(s[QStringLiteral("maximizeVertically")].toBool());
    EXPECT_FALSE(s[QStringLiteral("maximizeHorizontally")].toBool());
    EXPECT_EQ(s[QStringLiteral("desktop")].toInt(), 2);

    // One code of each kind, 0 to 3, in the order of the errors expected below.
    const auto applied = readApplied("{\"batch\":\"7\",\"codes\":[0,1,2,3]}");
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->batch, 7u);
    QList<ax::Error> answers;
    for (int code : applied->codes)
        answers.append(placementAnswer(code));
    EXPECT_EQ(answers, (QList<ax::Error>{ax::Error::success, ax::Error::invalidElement, ax::Error::failure,
                                         ax::Error::illegalArgument}));
    // The batch number must be a string and each code a number. A wrong type in either refuses the
    // answer and is not read as zero.
    EXPECT_FALSE(readApplied("{\"batch\":7,\"codes\":[0]}"));
    EXPECT_FALSE(readApplied("{\"batch\":\"7\",\"codes\":[\"x\"]}"));
}

TEST(ScriptFacts, AWindowShowsARequestOnceItsStatesAndForAPlainOneItsFrameAreThose) {
    ScriptWindow w;
    w.frame = {10, 20, 300, 200};
    WindowState maximized;
    maximized.maximizedVertically = maximized.maximizedHorizontally = true;
    // Here frame is the frame asked for; the window itself stays at (10, 20, 300, 200) in each
    // case. So the maximized case passes although the request names 1440 by 900, because there the
    // states decide. In the last case the frames agree, and the window still being maximized is
    // what fails it.
    struct Case {
        const char* label;
        WindowState is;
        PixelRect frame;
        std::optional<WindowState> asked;
        bool shows;
    };
    const std::vector<Case> cases = {
        {"a plain window at its frame", {}, {10, 20, 300, 200}, std::nullopt, true},
        {"a plain window elsewhere", {}, {11, 20, 300, 200}, std::nullopt, false},
        {"maximized as asked, wherever KWin put it", maximized, {0, 0, 1440, 900}, maximized, true},
        {"still maximized when asked out of it", maximized, {10, 20, 300, 200}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        w.state = c.is;
        EXPECT_EQ(shows(w, Placement{w.id, c.frame, c.asked}), c.shows);
    }
}

// A report that shows a scan nothing new must not raise the count the samples stand on; one that does
// must, or a sample keeps the windows where they were.
TEST(ScriptFacts, AReportChangesTheWindowsOnlyWhereAScanCouldReadOtherwise) {
    const auto base = readReport(recorded);
    ASSERT_TRUE(base);
    // Each edit is made to a fresh copy of the recorded report, and the change is what comparing
    // it with the original must give.
    struct Case {
        const char* label;
        std::function<void(Report&)> edit;
        ReportChange change;
    };
    const ReportChange none{};
    // The flags build on each other: a changed output also counts as changed windows, and an
    // output that left counts as both. The fourth flag is for access.
    const ReportChange windows{true, false, false, false};
    const ReportChange outputs{true, true, false, false};
    const ReportChange outputLeft{true, true, true, false};
    const std::vector<Case> cases = {
        {"the same report again", [](Report&) {}, none},
        {"a move the user is making", [](Report& r) { r.windows[0].moving = true; }, none},
        {"the output a window is on, named anew",
         [](Report& r) { r.windows[0].output = QStringLiteral("X"); }, none},
        {"a window moved", [](Report& r) { r.windows[0].frame.x += 1; }, windows},
        {"a window resized", [](Report& r) { r.windows[1].frame.height -= 1; }, windows},
        {"a window renamed", [](Report& r) { r.windows[0].caption = QStringLiteral("vim"); }, windows},
        {"a window maximized", [](Report& r) { r.windows[0].state.maximizedVertically = true; }, windows},
        {"a window on another workspace", [](Report& r) { r.windows[0].state.workspace = 0; }, windows},
        {"a window closed", [](Report& r) { r.windows.removeLast(); }, windows},
        {"a window opened", [](Report& r) { r.windows.append(r.windows[0]); }, windows},
        {"the stacking order", [](Report& r) { r.windows.swapItemsAt(0, 1); }, windows},
        {"the focus", [](Report& r) { r.active = QStringLiteral("{a1}"); }, windows},
        {"the focus on none of them", [](Report& r) { r.active.clear(); }, windows},
        {"a panel on an output", [](Report& r) { r.outputs[0].workArea.height -= 10; }, outputs},
        {"the primary moved", [](Report& r) { r.outputs[0].geometry.x = 0; }, outputs},
        {"an output gone", [](Report& r) { r.outputs.removeLast(); }, outputLeft},
        {"KWin's names unknown to the script",
         [](Report& r) { r = Report{{}, {}, {}, 0, true}; },
         {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The copy keeps the edits of one case out of the next.
        Report after = *base;
        c.edit(after);
        EXPECT_EQ(reportChange(base, after), c.change);
    }
    // the first report changes everything, access too
    EXPECT_EQ(reportChange(std::nullopt, *base), (ReportChange{true, true, false, true}));
}

TEST(ScriptFacts, TheFocusedWindowsOwnerHasTheFocus) {
    auto report = readReport(recorded);
    ASSERT_TRUE(report);
    // One owner comes back for each of the two windows, in the report's order. The second window
    // has no process id and still gets an owner of its own, which holds the focus because the
    // report's active id is that window's.
    const QList<WindowOwner> owners = windowOwners(*report);
    ASSERT_EQ(owners.size(), 2);
    EXPECT_EQ(owners[0].app.processIdentifier, 41);
    EXPECT_FALSE(owners[0].hasFocus);
    EXPECT_TRUE(owners[1].hasFocus);
    EXPECT_EQ(owners[1].app.bundleIdentifier, QStringLiteral("org.gtk.Demo"));
    // an empty id is no window's, not a window without one
    report->active.clear();
    for (const WindowOwner& owner : windowOwners(*report))
        EXPECT_FALSE(owner.hasFocus);
}

} // namespace
} // namespace quillamore::kwin
