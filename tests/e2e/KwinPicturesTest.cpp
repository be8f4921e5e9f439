#include "FakeLogind.h"
#include "KwinDesk.h"
#include "Program.h"
#include "ProgramHome.h"
#include "TrayHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

namespace quillamore::e2e {

// ---- pictures of the installed program in KDE Plasma on Wayland, for the docs: the settings window
// without a tray, and the menu opened from the tray icon that a StatusNotifierItem host shows, as Plasma's
// panel does. QUILLAMORE_SCREENSHOTS=folder runs them.

namespace {

using kwin::KwinDesk;

class KwinPictures : public testing::Test {
protected:
    void SetUp() override {
        folder = qEnvironmentVariable("QUILLAMORE_SCREENSHOTS");
        if (folder.isEmpty())
            GTEST_SKIP() << "QUILLAMORE_SCREENSHOTS names no folder";
        if (!KwinDesk::available())
            GTEST_SKIP() << "the Debian 13 root with KWin is missing (scripts/test makes it)";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(home.markOpenedBefore());
        KwinDesk::Options options;
        options.binds << QDir::cleanPath(
            QFileInfo(desk::ProgramHome::binary()).dir().filePath(QStringLiteral("../share")));
        ASSERT_TRUE(desk.start(options)) << desk.error().toStdString();
        logind.emplace();
        ASSERT_TRUE(logind->isRegistered());
    }

    void TearDown() override {
        program.kill();
        logind.reset();
        desk.stop();
    }

    void open(const QStringList& command, const QString& name, const QPoint& corner) {
        ASSERT_GT(desk.spawn(command, name), 0);
        const QJsonObject w = desk.waitForWindow(name);
        ASSERT_FALSE(w.isEmpty());
        desk.evaluate(
            QStringLiteral("for (const w of workspace.windowList()) if (w.internalId.toString() === "
                           "'%1') w.frameGeometry = { x: %2, y: %3, width: w.frameGeometry.width, "
                           "height: w.frameGeometry.height };")
                .arg(w[QStringLiteral("id")].toString())
                .arg(corner.x())
                .arg(corner.y()));
    }

    // The program's window of that title on Xwayland, or 0.
    quint32 shownWindow(const QString& title) {
        for (const ShownWindow& w : shownWindows(desk.x11Display()))
            if (w.title == title)
                return w.id;
        return 0;
    }

    // The window's own picture, as Xwayland holds it.
    void picture(quint32 window, const QString& name) {
        ASSERT_TRUE(program.runsFor(1000)); // drawn
        const QString file = QDir(folder).absoluteFilePath(name);
        QFile::remove(file);
        QProcess import;
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(window), file});
        ASSERT_TRUE(import.waitForFinished(20000));
        ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
        ASSERT_TRUE(QFileInfo::exists(file));
    }

    QString folder;
    KwinDesk desk;
    std::optional<FakeLogind> logind;
    desk::ProgramHome home;
    Program program{home};
};

} // namespace

// Without a tray the settings window opens at launch; window access is allowed through the script. A
// Wayland and an XWayland window on the right output, seen in the display map.
TEST_F(KwinPictures, OfTheSettingsWindow) {
    ASSERT_NO_FATAL_FAILURE(open({QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")},
                                 QStringLiteral("gtk3-demo"), QPoint(1600, 120)));
    ASSERT_NO_FATAL_FAILURE(
        open({QStringLiteral("xterm"), QStringLiteral("-geometry"), QStringLiteral("80x24+100+100")},
             QStringLiteral("xterm"), QPoint(2200, 420)));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.monitors());
    ASSERT_TRUE(
        program.runsUntil([&] { return shownWindow(QStringLiteral("Quillamore Settings")) != 0; }, 20000))
        << program.stderrText();
    ASSERT_TRUE(program.runsUntil(
        [&] { return program.command({QStringLiteral("list")}).out.contains(QStringLiteral("2 windows")); },
        15000))
        << program.command({QStringLiteral("list")});
    ASSERT_NO_FATAL_FAILURE(picture(shownWindow(QStringLiteral("Quillamore Settings")),
                                    QStringLiteral("settings-kwin-setups.png")));
}

// Plasma's panel hosts StatusNotifierItems: with a host on the bus the program shows its icon there, and a
// click on it opens the menu.
TEST_F(KwinPictures, OfTheMenuFromTheTrayIcon) {
    TrayHost tray;
    ASSERT_TRUE(tray.serve(desk.bus()));
    ASSERT_NO_FATAL_FAILURE(open({QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")},
                                 QStringLiteral("gtk3-demo"), QPoint(1600, 120)));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.monitors());
    ASSERT_TRUE(program.runsUntil([&] { return !tray.items().isEmpty(); }, 20000))
        << "no icon in the tray; its stderr:\n"
        << program.stderrText();
    ASSERT_TRUE(program.runsUntil(
        [&] { return program.command({QStringLiteral("list")}).out.contains(QStringLiteral("1 window")); },
        15000))
        << program.command({QStringLiteral("list")});
    // the panel is along the top of the primary: the click comes from there
    ASSERT_TRUE(tray.activate(1300, 10));
    quint32 menu = 0;
    ASSERT_TRUE(program.runsUntil(
        [&] {
            for (const ShownWindow& w : shownWindows(desk.x11Display()))
                if (w.title != QStringLiteral("Quillamore Settings"))
                    menu = w.id;
            return menu != 0;
        },
        10000))
        << "no menu; its stderr:\n"
        << program.stderrText();
    ASSERT_NO_FATAL_FAILURE(picture(menu, QStringLiteral("menu-kwin.png")));
}

} // namespace quillamore::e2e
