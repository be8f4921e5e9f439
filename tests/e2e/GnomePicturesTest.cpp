#include "FakeLogind.h"
#include "GnomeDesk.h"
#include "GnomeSession.h"
#include "Program.h"
#include "ProgramHome.h"
#include "ShellClient.h"

#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace quillamore::e2e {

// ---- pictures of the installed program's settings window in GNOME on Wayland, for the docs:
// QUILLAMORE_SCREENSHOTS=folder runs them

namespace {

using gnome::GnomeDesk;
using gnome::ShellClient;
using gnome::ShellWindow;

const QString settingsTitle = QStringLiteral("Quillamore Settings");

class GnomePictures : public testing::Test {
protected:
    void SetUp() override {
        folder = qEnvironmentVariable("QUILLAMORE_SCREENSHOTS");
        if (folder.isEmpty())
            GTEST_SKIP() << "QUILLAMORE_SCREENSHOTS names no folder";
        // the program takes QT_SCALE_FACTOR from the environment, as the desk's pictures do
        bool scaled = false;
        scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&scaled);
        if (!scaled || scale <= 0)
            scale = 1;
        if (!GnomeDesk::available())
            GTEST_SKIP() << "gnome-shell, Xwayland or dbus-daemon is not installed";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(home.markOpenedBefore());
        GnomeDesk::Options options;
        options.extensionFolder = installedExtension();
        // the installation's other form: one made for another GNOME Shell
        if (QString(testing::UnitTest::GetInstance()->current_test_info()->name())
                .contains(QLatin1String("OutOfDate"))) {
            options.extensionFolder = otherExtension(options.extensionFolder);
            options.awaitExtension = false;
        }
        ASSERT_TRUE(desk.start(options)) << desk.error().toStdString();
        shell.emplace(desk.bus());
        logind.emplace();
        ASSERT_TRUE(logind->isRegistered());
        // GNOME Shell takes pictures only for the callers it knows, by their names on the session bus:
        // the desk's connection takes one of them
        ASSERT_TRUE(desk.bus().registerService(QStringLiteral("org.gnome.Screenshot")));
        // 51 allows only the media keys' and the portal's
        ASSERT_TRUE(desk.bus().registerService(QStringLiteral("org.gnome.SettingsDaemon.MediaKeys")));
    }

    void TearDown() override {
        program.kill();
        logind.reset();
        shell.reset();
        desk.stop();
    }

    // Opens the window and puts its top-left corner there once the shell lists it with a size.
    void open(const QStringList& command, const QString& log, const QPoint& corner) {
        const pid_t pid = desk.spawn(command, log);
        ASSERT_GT(pid, 0);
        const std::optional<ShellWindow> window = shell->listedWindow(pid);
        ASSERT_TRUE(window) << "the shell never listed " << command.join(u' ').toStdString();
        ASSERT_EQ(shell->applyFrames({{window->id, QRect(corner, window->frame.size()), {}}}), QList<int>{0});
        ASSERT_TRUE(GnomeDesk::waitUntil([&] {
            for (const ShellWindow& w : shell->windows())
                if (w.id == window->id)
                    return (w.frame.topLeft() - corner).manhattanLength() <= 4;
            return false;
        }));
    }

    std::optional<QRect> settingsFrame() { return frameOf(settingsTitle); }

    std::optional<QRect> frameOf(const QString& title) {
        for (const ShellWindow& w : shell->windows())
            if (w.title == title && !w.minimized)
                return w.frame;
        // without the extension, where Xwayland has it (its client area: the frame is another window)
        const QByteArray id = programWindow(title);
        if (id.isEmpty())
            return std::nullopt;
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QString::fromLatin1(id)});
        if (!tool.waitForFinished(10000))
            return std::nullopt;
        static const QRegularExpression geometry(
            QStringLiteral("Position: (\\d+),(\\d+).*Geometry: (\\d+)x(\\d+)"),
            QRegularExpression::DotMatchesEverythingOption);
        const auto m = geometry.match(QString::fromLatin1(tool.readAllStandardOutput()));
        if (!m.hasMatch())
            return std::nullopt;
        return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).toInt());
    }

    // The program's settings window on Xwayland, not the one mutter's frames client (44 on) draws its
    // frame in.
    static QByteArray programWindow(const QString& title) {
        QList<QByteArray> ids = search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                        QStringLiteral("^") + title + QStringLiteral("$")});
        for (const QByteArray& frame :
             search({QStringLiteral("--class"), QStringLiteral("^mutter-x11-frames$")}))
            ids.removeAll(frame);
        return ids.value(0);
    }

    // Runs xdotool on Xwayland, where the program's own windows are.
    void xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // The X windows xdotool finds with these words.
    static QList<QByteArray> search(const QStringList& words) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + words);
        if (!search.waitForFinished(10000))
            return {};
        QList<QByteArray> ids = search.readAllStandardOutput().split('\n');
        ids.removeAll(QByteArray());
        return ids;
    }

    // A click inside the settings window, in its own coordinates.
    void click(const QPoint& inside) {
        const QByteArray id = programWindow(settingsTitle);
        ASSERT_FALSE(id.isEmpty()) << "the settings window is not on Xwayland";
        ASSERT_NO_FATAL_FAILURE(
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(id),
                     QString::number(inside.x()), QString::number(inside.y()), QStringLiteral("click"),
                     QStringLiteral("1")}));
        // off the window again, so that nothing shows its hover
        ASSERT_NO_FATAL_FAILURE(
            xdotool({QStringLiteral("mousemove"), QStringLiteral("3000"), QStringLiteral("1000")}));
    }

    // The settings window with its frame, as GNOME Shell draws them, and a little of the desk around;
    // with a title, that window of the program's over it too.
    void picture(const QString& name, const QString& over = {}) {
        ASSERT_TRUE(program.runsFor(1000)); // drawn
        std::optional<QRect> frame = settingsFrame();
        ASSERT_TRUE(frame);
        if (!over.isEmpty()) {
            const std::optional<QRect> box = frameOf(over);
            ASSERT_TRUE(box) << "no window " << over.toStdString();
            frame = frame->united(*box);
        }
        const int margin = qRound(24 * scale);
        const QRect around =
            frame->adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, 1440, 900));
        // named by the release when it runs in a root: settings-gnome-48-setups.png
        const QString release =
            GnomeDesk::root().isEmpty() ? QString() : QString::number(GnomeDesk::shellVersion()) + u'-';
        const QString file = QDir(folder).absoluteFilePath(
            QStringLiteral("settings-gnome-%1%2%3.png")
                .arg(release, name, scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale)));
        QFile::remove(file);
        // the shell writes into the desk's folder, which a root shares
        const QString written = desk.tempDir() + QStringLiteral("/picture.png");
        QFile::remove(written);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
            QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("ScreenshotArea"));
        call << around.x() << around.y() << around.width() << around.height() << false << written;
        // the shell learns of the name it allows a moment after it was taken
        QDBusMessage reply;
        ASSERT_TRUE(GnomeDesk::waitUntil(
            [&] {
                reply = desk.bus().call(call, QDBus::Block, 10000);
                return reply.type() == QDBusMessage::ReplyMessage;
            },
            5000))
            << reply.errorMessage().toStdString();
        ASSERT_TRUE(reply.arguments().value(0).toBool());
        ASSERT_TRUE(QFile::copy(written, file));
    }

    QString folder;
    double scale = 1;
    GnomeDesk desk;
    std::optional<ShellClient> shell;
    std::optional<FakeLogind> logind;
    desk::ProgramHome home;
    Program program{home};
};

} // namespace

// GNOME has no tray: the settings window opens at launch, the extension enabled, so window access is
// allowed. A Wayland and an XWayland window on the right monitor, seen in the display map.
TEST_F(GnomePictures, OfTheSettingsWindow) {
    ASSERT_NO_FATAL_FAILURE(open({QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")},
                                 QStringLiteral("gtk3-demo.log"), QPoint(1700, 200)));
    ASSERT_NO_FATAL_FAILURE(
        open({QStringLiteral("xterm"), QStringLiteral("-geometry"), QStringLiteral("80x24+100+100")},
             QStringLiteral("xterm.log"), QPoint(2600, 560)));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.monitors());
    ASSERT_TRUE(program.runsUntil([&] { return settingsFrame().has_value(); }, 20000))
        << program.stderrText();
    // its first capture is in: the setup's saved windows show
    ASSERT_TRUE(program.runsUntil(
        [&] { return program.command({QStringLiteral("list")}).out.contains(QStringLiteral("2 windows")); },
        15000))
        << program.command({QStringLiteral("list")});
    ASSERT_NO_FATAL_FAILURE(picture(QStringLiteral("setups")));

    // the sidebar's third pane, below the brand and the two others
    ASSERT_NO_FATAL_FAILURE(click(QPoint(qRound(70 * scale), qRound(170 * scale))));
    ASSERT_NO_FATAL_FAILURE(picture(QStringLiteral("general")));
}

// An extension made for another GNOME Shell, enabled: "Window access" says so and what to do, rather
// than that it is not enabled.
TEST_F(GnomePictures, OfWindowAccessWithAnOutOfDateExtension) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.runsUntil([&] { return settingsFrame().has_value(); }, 20000))
        << program.stderrText();
    ASSERT_NO_FATAL_FAILURE(click(QPoint(qRound(70 * scale), qRound(170 * scale))));
    ASSERT_NO_FATAL_FAILURE(picture(QStringLiteral("general-out-of-date")));
    // "Check…" beside "Window access"
    ASSERT_NO_FATAL_FAILURE(click(QPoint(qRound(588 * scale), qRound(232 * scale))));
    ASSERT_TRUE(
        program.runsUntil([&] { return frameOf(QStringLiteral("Window access")).has_value(); }, 10000))
        << "no explanation; its stderr:\n"
        << program.stderrText();
    ASSERT_NO_FATAL_FAILURE(
        picture(QStringLiteral("window-access-out-of-date"), QStringLiteral("Window access")));
    // and "Check…" put the form made for this GNOME Shell where the shell reads it at the next login
    QFile copied(home.filePath(QStringLiteral(".local/share/gnome-shell/extensions/") +
                               GnomeDesk::extensionUuid + QStringLiteral("/metadata.json")));
    QFile own(installedExtension() + QStringLiteral("/metadata.json"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly)) << copied.fileName().toStdString();
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), own.readAll());
}

} // namespace quillamore::e2e
