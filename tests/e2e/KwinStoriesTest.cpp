#include "KwinDesk.h"
#include "WaylandStory.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillamore::e2e {

// The installed program in KDE Plasma on Wayland, on a headless KWin 6 that runs the script from the
// program's own share folder: a native Wayland window (gtk3-demo) and an XWayland one (xterm) go where
// the user put them, by the program alone or on its commands. The test's hands and eyes are scripts of
// its own, which KWin runs beside the program's.

namespace {

using kwin::KwinDesk;

// KWin's layout as the desk lays it out: Virtual-0 on the left, Virtual-1 right of it, 1440×900 each.
// Where the user keeps them: both on the right output.
const Arrangement atHome{{wayland, QPoint(1700, 140)}, {xwayland, QPoint(2100, 400)}};
// Where they are put on the left output while the right one is away.
const Arrangement meanwhile{{wayland, QPoint(60, 90)}, {xwayland, QPoint(700, 420)}};
// Elsewhere on both outputs, apart from home.
const Arrangement elsewhere{{wayland, QPoint(120, 100)}, {xwayland, QPoint(1600, 500)}};

class KwinStory : public WaylandStory {
protected:
    void SetUp() override {
        if (!KwinDesk::available())
            GTEST_SKIP() << "the Debian 13 root with KWin is missing (scripts/test makes it)";
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(home.markOpenedBefore());
        const QString share =
            QFileInfo(desk::ProgramHome::binary()).dir().filePath(QStringLiteral("../share"));
        ASSERT_TRUE(QFileInfo::exists(share + QStringLiteral("/quillamore/kwin/quillamore.js")));
        KwinDesk::Options options;
        // KWin reads the program's script where the installation put it
        options.binds << QDir::cleanPath(share);
        ASSERT_TRUE(desk.start(options)) << desk.error().toStdString();
        logind.emplace();
        ASSERT_TRUE(logind->isRegistered());
    }

    void TearDown() override {
        // the session's end: the program goes by itself, with status 0, its script unloaded
        if (program.isRunning() && !HasFailure()) {
            EXPECT_TRUE(program.endsWithTerm());
            EXPECT_FALSE(desk.scriptLoaded(QStringLiteral("quillamore")))
                << "KWin still runs the program's script";
        }
        program.kill();
        logind.reset();
        desk.stop();
    }

    void open(const QString& name) override {
        ASSERT_GT(
            desk.spawn(name == wayland ? waylandCommand : xwaylandCommand, QString(name).replace(u' ', u'-')),
            0);
        const QJsonObject w =
            desk.waitForWindow(name == wayland ? QStringLiteral("gtk3-demo") : QStringLiteral("xterm"));
        ASSERT_FALSE(w.isEmpty()) << "KWin never listed " << name.toStdString();
        windows.insert(name, w[QStringLiteral("id")].toString());
    }

    std::optional<QRect> frame(const QString& name) override {
        for (const QJsonValue& v : desk.windows()) {
            const QJsonObject w = v.toObject();
            if (w[QStringLiteral("id")].toString() == windows.value(name))
                return QRect(int(w[QStringLiteral("x")].toDouble()), int(w[QStringLiteral("y")].toDouble()),
                             int(w[QStringLiteral("width")].toDouble()),
                             int(w[QStringLiteral("height")].toDouble()));
        }
        return std::nullopt;
    }

    testing::AssertionResult move(const QString& name, const QPoint& corner) override {
        desk.evaluate(
            QStringLiteral("for (const w of workspace.windowList()) if (w.internalId.toString() === "
                           "'%1') w.frameGeometry = { x: %2, y: %3, width: w.frameGeometry.width, "
                           "height: w.frameGeometry.height };")
                .arg(windows.value(name))
                .arg(corner.x())
                .arg(corner.y()));
        std::optional<QRect> there;
        if (!KwinDesk::waitUntil([&] {
                there = frame(name);
                return there && within2(there->topLeft(), corner);
            }))
            return testing::AssertionFailure() << "KWin left " << name.toStdString() << " elsewhere";
        return testing::AssertionSuccess();
    }

    // Drags the window by a point inside it, Meta held, until its top-left corner is there, as a user moves
    // windows; KWin then counts it as moved by the user.
    testing::AssertionResult drag(const QString& name, const QPoint& corner) {
        const std::optional<QRect> now = frame(name);
        if (!now)
            return testing::AssertionFailure() << "no " << name.toStdString() << " to drag";
        // by a point no other window covers, near one of its corners
        std::optional<QPoint> grip;
        for (const QPoint& p : {now->topLeft() + QPoint(30, 30), now->topRight() + QPoint(-30, 30),
                                now->bottomLeft() + QPoint(30, -30), now->bottomRight() + QPoint(-30, -30)}) {
            bool covered = false;
            for (auto it = windows.cbegin(); it != windows.cend(); ++it)
                if (it.key() != name && frame(it.key()).value_or(QRect()).contains(p))
                    covered = true;
            if (!covered) {
                grip = p;
                break;
            }
        }
        if (!grip)
            return testing::AssertionFailure() << "no point of " << name.toStdString() << " to take it by";
        if (!desk.drag(*grip, corner + (*grip - now->topLeft())))
            return testing::AssertionFailure() << "the drag did not go through KWin's input";
        std::optional<QRect> there;
        if (!KwinDesk::waitUntil([&] {
                there = frame(name);
                return there && within2(there->topLeft(), corner);
            }))
            return testing::AssertionFailure()
                   << "the drag left " << name.toStdString() << " at "
                   << (there ? std::to_string(there->x()) + "," + std::to_string(there->y())
                             : std::string("gone"));
        return testing::AssertionSuccess();
    }

    bool unplugSecond() override { return desk.unplug(QStringLiteral("Virtual-1")); }
    bool replugSecond() override { return desk.replug(QStringLiteral("Virtual-1")); }

    // dragged about, so KWin will not put them back itself
    void moveMeanwhile() override {
        for (const QString& name : {xwayland, wayland})
            ASSERT_TRUE(drag(name, meanwhile.value(name)));
    }

    KwinDesk desk;
    QMap<QString, QString> windows; // by name, KWin's ids
};

using KwinInterrupted = Interrupted<KwinStory>;

// KWin puts back by itself the windows it moved off an unplugged output and that were left alone; these
// the user drags meanwhile, and the program puts them back.
TEST_P(KwinInterrupted, TheWindowsComeBackWhereTheUserHadThem) {
    windowsComeBackAfter(GetParam(), atHome);
}

INSTANTIATE_TEST_SUITE_P(Session, KwinInterrupted, testing::ValuesIn(waylandInterruptions), interruptionName);

TEST_F(KwinStory, APinnedLayoutComesBackOnRequest) {
    pinnedLayoutComesBack(atHome, elsewhere);
}

// The focused window goes to display 2, a Wayland one as well as an XWayland one: the program moves them
// through its script, never through XWayland, which knows nothing of the Wayland window.
TEST_F(KwinStory, TheFocusedWindowMovesToDisplay2) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.monitors());
    const QRect rightOutput{1440, 0, 1440, 900};
    for (const QString& name : {wayland, xwayland}) {
        SCOPED_TRACE(name.toStdString());
        // opened last, it has the focus
        ASSERT_NO_FATAL_FAILURE(open(name));
        ASSERT_TRUE(move(name, QPoint(200, 150)));
        ASSERT_TRUE(KwinDesk::waitUntil([&] { return desk.activeWindow() == windows.value(name); }))
            << "it never got the focus";
        const QSize size = frame(name).value_or(QRect()).size();
        const Result moved = program.command({QStringLiteral("move-window"), QStringLiteral("2")});
        EXPECT_EQ(moved.code, 0) << moved;
        std::optional<QRect> now;
        EXPECT_TRUE(program.runsUntil(
            [&] {
                now = frame(name);
                return now && rightOutput.contains(*now);
            },
            5000))
            << "it is at "
            << (now ? std::to_string(now->x()) + "," + std::to_string(now->y()) : std::string("gone"));
        if (now) {
            EXPECT_LE(std::abs(now->width() - size.width()), 13);
        }
        // the program moved it and left the focus where it was
        EXPECT_EQ(desk.activeWindow(), windows.value(name));
    }
}

} // namespace

} // namespace quillamore::e2e
