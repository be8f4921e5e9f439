#include "Desk.h"
#include "ProgramHome.h"
#include "Story.h"

#include "cards/DisplayIdentifiers.h"
#include "platform/x11/X11Windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace quillamore {

// The real quillamore binary on the X test desk with tint2 holding an XEmbed tray: the tray icon, and
// the menu it opens and closes, driven as a person would, with the pointer and the keyboard (xdotool).

namespace {

using e2e::clickAt;
using e2e::menu;
using e2e::press;
using e2e::settingsWindow;
using e2e::ShownWindow;
using e2e::shownWindow;
using e2e::shownWindows;
using e2e::xdotool;

// The identification cards on screen, left to right: the program's windows of a card's size.
std::vector<QRect> cards() {
    std::vector<QRect> found;
    for (const ShownWindow& window : shownWindows())
        if (window.rect.size() == IdentifierCard::cardSize)
            found.push_back(window.rect);
    std::sort(found.begin(), found.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return found;
}

// The tray icon: the program's little window inside tint2.
std::optional<ShownWindow> icon() {
    const auto found = shownWindow(QStringLiteral("Quillamore"));
    // before the tray has taken it in, the window stands at the root's corner
    if (found && found->rect.topLeft() != QPoint(0, 0))
        return found;
    return std::nullopt;
}

std::string describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

std::string describe(const std::vector<QRect>& rects) {
    std::string text;
    for (const QRect& r : rects)
        text += (text.empty() ? "" : "; ") + describe(r);
    return text.empty() ? "none" : text;
}

struct PanelCase {
    const char* name;
    bool top;
};

void PrintTo(const PanelCase& panel, std::ostream* out) {
    *out << panel.name;
}

class ShellDesk : public e2e::Story {
protected:
    void TearDown() override {
        Story::TearDown();
        // the tests after these find the standard desk
        if (desk && desk->isRunning()) {
            EXPECT_TRUE(desk->startPanel({})) << desk->error().toStdString();
        }
    }

    void usePanel(bool top) {
        ASSERT_TRUE(desk->startPanel({top, true})) << desk->error().toStdString();
        // the primary monitor less the panel's 30 pixels
        visibleArea = top ? QRect(0, 30, 1440, 870) : QRect(0, 0, 1440, 870);
    }

    // A window of another application, with the keyboard focus.
    void startNotes() {
        client = desk->startClient({"--class", "notes,Notes", "--title", "Left note", "--geometry",
                                    "400x300+100+120", "--open", "1"});
        ASSERT_NE(client, nullptr);
    }

    // Where the notes window is, in root coordinates.
    QRect notesFrame() const {
        x11::Connection c(desk->display());
        x11::WindowInfo info = x11::WindowInfo::of(client->windows().front());
        x11::fetchWindows(c, {&info}, x11::geometry, x11::deadlineAfter(2));
        return info.geometryOk ? QRect(info.rootX, info.rootY, info.width, info.height) : QRect();
    }

    // The icon, once the tray has taken it in.
    ShownWindow waitForIcon() {
        EXPECT_TRUE(program.runsUntil([] { return icon().has_value(); })) << "no tray icon; stderr:\n"
                                                                          << program.stderrText();
        return icon().value_or(ShownWindow{});
    }

    ShownWindow waitForMenu() {
        EXPECT_TRUE(program.runsUntil([] { return menu().has_value(); })) << "no menu; stderr:\n"
                                                                          << program.stderrText();
        return menu().value_or(ShownWindow{});
    }

    testing::AssertionResult menuCloses() {
        if (program.runsUntil([] { return !menu().has_value(); }, 5000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the menu stayed open; stderr:\n" << program.stderrText();
    }

    // Under a tray at the top, above one at the bottom; centred on the icon unless the edge is too close;
    // wholly inside the visible area.
    testing::AssertionResult hangsFromIcon(const QRect& menu, const QRect& icon, bool top) const {
        const int gap = top ? menu.top() - (icon.bottom() + 1) : icon.top() - (menu.bottom() + 1);
        if (gap < 0 || gap > 16)
            return testing::AssertionFailure() << "menu " << describe(menu) << " is not right "
                                               << (top ? "under" : "above") << " the icon " << describe(icon);
        if (menu.left() > icon.center().x() || menu.right() < icon.center().x())
            return testing::AssertionFailure()
                   << "menu " << describe(menu) << " is beside the icon " << describe(icon);
        if (!visibleArea.contains(menu))
            return testing::AssertionFailure()
                   << "menu " << describe(menu) << " leaves the visible area " << describe(visibleArea);
        if (menu.width() > 350)
            return testing::AssertionFailure() << "menu " << describe(menu) << " is wider than 350";
        return testing::AssertionSuccess();
    }

    QRect visibleArea;
};

class ShellPanels : public ShellDesk, public testing::WithParamInterface<PanelCase> {};

TEST_P(ShellPanels, TheIconOpensAndClosesTheMenu) {
    const bool top = GetParam().top;
    ASSERT_NO_FATAL_FAILURE(usePanel(top));

    // the very first launch opens the menu by itself
    ASSERT_TRUE(program.start());
    const ShownWindow firstMenu = waitForMenu();
    const ShownWindow trayIcon = waitForIcon();
    ASSERT_TRUE(!firstMenu.rect.isEmpty() && !trayIcon.rect.isEmpty());
    EXPECT_TRUE(hangsFromIcon(firstMenu.rect, trayIcon.rect, top));

    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(menuCloses()) << "Escape";

    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    const ShownWindow opened = waitForMenu();
    EXPECT_TRUE(hangsFromIcon(opened.rect, trayIcon.rect, top));

    // the click that closes the menu must not open it again
    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    EXPECT_TRUE(menuCloses()) << "the icon";
    ASSERT_TRUE(program.runsFor(1000)) << program.stderrText();
    EXPECT_FALSE(menu().has_value()) << "the closing click opened the menu again";

    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    const ShownWindow reopened = waitForMenu();
    const QPoint elsewhere(visibleArea.left() + 300, visibleArea.center().y());
    ASSERT_FALSE(reopened.rect.contains(elsewhere));
    ASSERT_TRUE(clickAt(elsewhere));
    EXPECT_TRUE(menuCloses()) << "a click elsewhere";

    // only the very first launch opens it by itself
    ASSERT_TRUE(program.endsWithTerm());
    ASSERT_TRUE(program.start());
    waitForIcon();
    ASSERT_TRUE(program.runsFor(3000)) << program.stderrText();
    EXPECT_FALSE(menu().has_value()) << "a later launch opened the menu by itself";
}

INSTANTIATE_TEST_SUITE_P(Trays, ShellPanels,
                         testing::Values(PanelCase{"topPanel", true}, PanelCase{"bottomPanel", false}),
                         [](const testing::TestParamInfo<PanelCase>& panel) {
                             return std::string(panel.param.name);
                         });

TEST_F(ShellDesk, ADisplayButtonMovesTheWindowThatHadFocusToThatDisplay) {
    ASSERT_NO_FATAL_FAILURE(usePanel(false));
    ASSERT_NO_FATAL_FAILURE(startNotes());
    ASSERT_TRUE(home.markOpenedBefore());
    ASSERT_TRUE(program.start());
    const ShownWindow trayIcon = waitForIcon();
    // past the program's launch, when it waits for the displays to settle
    ASSERT_TRUE(program.runsFor(4000)) << program.stderrText();
    ASSERT_TRUE(notesFrame().left() < 1440);

    // the tray does not take the focus: the notes keep it while the menu opens
    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    waitForMenu();
    // the keyboard goes down the menu: Identify, the map's two displays, the first display button, the
    // second one
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(press(QStringLiteral("Tab")));
    ASSERT_TRUE(press(QStringLiteral("space")));
    EXPECT_TRUE(program.runsUntil([&] { return notesFrame().left() >= 1440; }, 5000))
        << "the notes stayed at " << describe(notesFrame()) << "; stderr:\n"
        << program.stderrText();
}

TEST_F(ShellDesk, IdentifyInTheMenuPutsACardOnEachMonitorForThreeSeconds) {
    ASSERT_NO_FATAL_FAILURE(usePanel(false));
    ASSERT_TRUE(home.markOpenedBefore());
    ASSERT_TRUE(program.start());
    const ShownWindow trayIcon = waitForIcon();
    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    waitForMenu();
    ASSERT_EQ(describe(cards()), "none");

    // "Identify" is the first stop of the keyboard in the menu
    ASSERT_TRUE(press(QStringLiteral("Tab")));
    QElapsedTimer pressed;
    pressed.start();
    ASSERT_TRUE(press(QStringLiteral("space")));
    // centred on each monitor's free area: DUMMY0 less the panel along its bottom, DUMMY1 whole
    const std::vector<QRect> expected = {{590, 352, 260, 166}, {2270, 457, 260, 166}};
    EXPECT_TRUE(program.runsUntil([&] { return cards() == expected; }, 3000))
        << "cards at " << describe(cards()) << "; stderr:\n"
        << program.stderrText();
    EXPECT_TRUE(program.runsUntil([] { return cards().empty(); }, 8000)) << "still at " << describe(cards());
    const qint64 shownFor = pressed.elapsed();
    EXPECT_GE(shownFor, 2500);
    EXPECT_LE(shownFor, 5000);
}

TEST_F(ShellDesk, TheSettingsWindowOpensFromTheMenuAndFromASecondLaunch) {
    ASSERT_NO_FATAL_FAILURE(usePanel(false));
    ASSERT_TRUE(home.markOpenedBefore());
    ASSERT_TRUE(program.start());
    const ShownWindow trayIcon = waitForIcon();

    // a second launch asks the running program for its settings window and leaves
    const e2e::Result second = program.command({});
    EXPECT_EQ(second.code, 0) << second;
    EXPECT_TRUE(program.runsUntil([] { return settingsWindow().has_value(); })) << program.stderrText();
    const QRect placed = settingsWindow().value_or(ShownWindow{}).rect;

    // the menu opens over the program's own active window too, and stays open
    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    waitForMenu();
    ASSERT_TRUE(program.runsFor(1000)) << program.stderrText();
    EXPECT_TRUE(menu().has_value()) << "the menu closed by itself";

    // a press in the settings window closes the menu
    ASSERT_TRUE(clickAt(placed.center()));
    EXPECT_TRUE(menuCloses()) << "a click in the settings window";

    // closing the settings window only hides it; "Settings…" shows it where it was
    // the click gave it the focus (on a busy machine the window manager hands it over later): the window
    // manager's keys close it
    ASSERT_TRUE(program.runsUntil([] { return hasKeyboard(settingsWindow()); })) << "the click gave no focus";
    ASSERT_TRUE(press(QStringLiteral("alt+F4")));
    EXPECT_TRUE(program.runsUntil([] { return !settingsWindow().has_value(); }, 5000))
        << "alt+F4 left it open";
    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    const ShownWindow opened = waitForMenu();
    // "Settings…" is the first of the row at the menu's foot
    ASSERT_TRUE(clickAt(QPoint(opened.rect.left() + 60, opened.rect.bottom() - 30)));
    EXPECT_TRUE(menuCloses()) << "Settings…";
    EXPECT_TRUE(program.runsUntil([] { return settingsWindow().has_value(); })) << program.stderrText();
    EXPECT_EQ(settingsWindow().value_or(ShownWindow{}).rect, placed);

    // with the settings window active, another window taking the focus closes the menu
    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    waitForMenu();
    ASSERT_NO_FATAL_FAILURE(startNotes());
    EXPECT_TRUE(menuCloses()) << "another window took the focus";
}

TEST_F(ShellDesk, WithoutATrayItSaysSoOnceAndOpensTheSettingsWindow) {
    // the standard desk's panel has no tray
    ASSERT_TRUE(desk->startPanel({}));
    ASSERT_FALSE(desk->trayRunning());
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(program.runsUntil([] { return settingsWindow().has_value(); })) << program.stderrText();
    ASSERT_TRUE(program.runsFor(1000));
    const QString said = QString::fromStdString(program.stderrText());
    EXPECT_EQ(said.count(QStringLiteral("no system tray")), 1) << said.toStdString();
    EXPECT_FALSE(menu().has_value());
    EXPECT_TRUE(program.endsWithTerm());
}

// Without a tray the settings window is the program's face, and its "Quit" the way out.
TEST_F(ShellDesk, WithoutATrayTheSettingsWindowsQuitEndsTheProgram) {
    ASSERT_TRUE(desk->startPanel({}));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.runsUntil([] { return hasKeyboard(settingsWindow()); })) << program.stderrText();
    // the keyboard starts on the first pane of the sidebar: on to "General", then past "Automatic
    // layouts" and "Open at login" to "Quit"
    for (const char* key : {"Tab", "Tab", "space", "Tab", "Tab", "Tab", "space"})
        ASSERT_TRUE(press(QString::fromLatin1(key)));
    EXPECT_TRUE(program.exitedWith(0, 10000)) << program.stderrText();
}

// ---- pictures of the open menu for the docs: QUILLAMORE_SCREENSHOTS=folder runs them

struct Picture {
    const char* file;
    bool top;
    bool dark;        // a dark colour scheme set for Qt programs through qt6ct, as a desktop sets one
    bool compositing; // xcompmgr runs, so the menu is translucent with its shadow
};

void PrintTo(const Picture& picture, std::ostream* out) {
    *out << picture.file;
}

class ShellPictures : public ShellDesk, public testing::WithParamInterface<Picture> {};

TEST_P(ShellPictures, OfTheOpenMenu) {
    const QString folder = qEnvironmentVariable("QUILLAMORE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLAMORE_SCREENSHOTS names no folder";
    const Picture& picture = GetParam();
    QProcessEnvironment environment = home.environment();
    if (picture.dark) {
        if (QStandardPaths::findExecutable(QStringLiteral("qt6ct")).isEmpty())
            GTEST_SKIP() << "qt6ct is not installed";
        const QString config = home.filePath(QStringLiteral(".config/qt6ct"));
        ASSERT_TRUE(QDir().mkpath(config));
        QFile file(config + QStringLiteral("/qt6ct.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                   "custom_palette=true\nstyle=Fusion\n"
                   // the size Qt takes without a desktop's settings, so only the colours differ
                   "[Fonts]\ngeneral=\"Sans Serif,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n");
        file.close();
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct"));
    }
    pid_t compositor = 0;
    if (picture.compositing) {
        if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
            GTEST_SKIP() << "xcompmgr is not installed";
        compositor = desk->spawn({QStringLiteral("xcompmgr")}, QStringLiteral("xcompmgr.log"));
        ASSERT_GT(compositor, 0);
    }

    ASSERT_NO_FATAL_FAILURE(usePanel(picture.top));
    desk->run({QStringLiteral("xsetroot"), QStringLiteral("-solid"), QStringLiteral("#5b7684")});
    // a window under the menu, to see what shows through it
    client = desk->startClient({"--class", "notes,Notes", "--title", "Notes", "--geometry",
                                picture.top ? "520x420+880+60" : "520x420+880+380", "--open", "1"});
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(home.markOpenedBefore());
    ASSERT_TRUE(program.start(environment));
    const ShownWindow trayIcon = waitForIcon();
    ASSERT_TRUE(program.runsFor(4000)) << program.stderrText();
    ASSERT_TRUE(clickAt(trayIcon.rect.center()));
    const ShownWindow opened = waitForMenu();
    // the pointer off the menu, so no button shows its hover
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("450")}));
    ASSERT_TRUE(program.runsFor(800)) << program.stderrText();
    const ShownWindow shown = menu().value_or(opened);

    const QRect crop =
        shown.rect.united(trayIcon.rect).adjusted(-24, -24, 24, 24).intersected(QRect(0, 0, 1440, 900));
    const QString whole = desk->tempDir() + QStringLiteral("/root.png");
    ASSERT_EQ(desk->run({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), whole}),
              0);
    const QString geometry =
        QStringLiteral("%1x%2+%3+%4").arg(crop.width()).arg(crop.height()).arg(crop.x()).arg(crop.y());
    ASSERT_EQ(
        desk->run({QStringLiteral("convert"), whole, QStringLiteral("-crop"), geometry,
                   QStringLiteral("+repage"), QDir(folder).filePath(QString::fromLatin1(picture.file))}),
        0);
    EXPECT_TRUE(program.endsWithTerm());
    if (compositor > 0) {
        ::kill(-compositor, SIGTERM);
    }
}

INSTANTIATE_TEST_SUITE_P(Docs, ShellPictures,
                         testing::Values(Picture{"menu-desk-light.png", false, false, true},
                                         Picture{"menu-desk-dark.png", false, true, true},
                                         Picture{"menu-desk-top-light.png", true, false, true},
                                         Picture{"menu-desk-opaque.png", false, false, false}),
                         [](const testing::TestParamInfo<Picture>& picture) {
                             QString name = QString::fromLatin1(picture.param.file);
                             name.remove(QStringLiteral(".png")).remove(u'-');
                             return name.toStdString();
                         });

} // namespace

} // namespace quillamore
