/*
 * Drives the shell through its icon, menu, settings window and access requests, and checks what
 * each step leaves open and which window the controller still remembers. The fixture starts the
 * controller in its constructor but builds the shell at the first call of shell() or settings(),
 * so a test can change defaults, screens or the tray's answer before that. After an action a test
 * calls settle(), because the shell's answer may come through the event loop, and only then looks
 * at the widgets.
 */
#include "shell/AppShell.h"
#include "menu/MenuPanel.h"
#include "shell/SettingsWindowHost.h"

#include "controller/ControllerRig.h"
#include "support/WidgetsEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include <functional>
#include <memory>
#include <vector>

namespace quillamore {
namespace {

using namespace rig;

// The shell over a started controller whose desk has a focused window; a tray is there unless a test says
// otherwise, and the program has opened its menu before.
class Shell : public testing::Test {
public:
    // The window and its focus are in place before started(), so the controller finds them when it
    // starts. The stored true keeps launch() from opening the menu by itself; tests of a first
    // launch overwrite it before they call shell().
    Shell() {
        const Element draft = r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"),
                                          Rect{100, 100, 800, 600});
        r.accessibility.setFocusedWindow(editorPid, draft);
        r.workspace.setFrontmost(editorPid);
        r.defaults.setValue(AppShell::hasOpenedKey, true);
        r.started();
    }

    // The tray option calls the trayAvailable member each time it is asked, so a test can replace
    // that function. Both waits are zero because settle() does not sleep.
    AppShell& shell() {
        if (!m_shell) {
            AppShell::Options options;
            options.trayAvailable = [this] { return trayAvailable(); };
            options.trayWaitMs = 0;
            options.iconWaitMs = 0;
            options.say = [this](const QString& sentence) { said.append(sentence); };
            m_settings = std::make_unique<SettingsWindowHost>(r.c());
            m_shell = std::make_unique<AppShell>(r.c(), r.screens, r.defaults, *m_settings, options);
        }
        return *m_shell;
    }
    // Calling shell() first matters: it creates the host together with the shell, and without it
    // m_settings could still be null.
    SettingsWindowHost& settings() {
        shell();
        return *m_settings;
    }

    // One round can post events that only a later round handles, hence several. processEvents()
    // returns when nothing is pending, so this gives no time to timers that are not yet due.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Opens the menu as a click on the icon does.
    MenuPanel& open() {
        // A remembered focused window is part of opening: the tests that close the menu check that
        // it is gone again, which would prove nothing had it never been kept.
        shell().iconClicked();
        settle();
        EXPECT_NE(shell().menu(), nullptr);
        EXPECT_TRUE(shell().menu() && shell().menu()->isVisible());
        EXPECT_TRUE(r.c().focusedWindow().has_value()) << "the window the menu opened over was not kept";
        return *shell().menu();
    }

    // Null both when the menu is closed and when it has no button of that name.
    QAbstractButton* menuButton(const QString& name) {
        return shell().menu() ? shell().menu()->findChild<QAbstractButton*>(name) : nullptr;
    }

    Rig r;
    std::function<bool()> trayAvailable = [] { return true; };
    QStringList said;

private:
    // Members are destroyed in reverse order: the shell goes before the host it refers to, and
    // both go before the rig, whose controller they use.
    std::unique_ptr<SettingsWindowHost> m_settings;
    std::unique_ptr<AppShell> m_shell;
};

// sendEvent() delivers the key to the widget at once, so the widget needs no keyboard focus from
// the platform.
void sendKey(QWidget* to, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
}

// The closers run one after another on the same shell, so the loop first undoes what the one
// before left behind. An ASSERT inside a closer only leaves that lambda; the checks after it still
// run.
TEST_F(Shell, EveryWayOfClosingTheMenuForgetsTheWindowItWasOpenedOver) {
    struct Closer {
        const char* name;
        std::function<void(Shell&)> close;
        bool showsSettings;
    };
    // The icon closes the menu here because open() has already made the first click. Layouts… has
    // to stay last, since the check after the loop reads the pane that it chose.
    const std::vector<Closer> closers = {
        {"the icon", [](Shell& s) { s.shell().iconClicked(); }, false},
        {"Escape", [](Shell& s) { sendKey(s.shell().menu(), Qt::Key_Escape); }, false},
        {"Escape in the content", [](Shell& s) { sendKey(s.shell().menu()->content(), Qt::Key_Escape); },
         false},
        {"a press elsewhere",
         [](Shell& s) {
             // Qt hands a press outside an open popup to the popup itself, so the event goes to
             // the menu with a local x of -40, left of its edge.
             MenuPanel* menu = s.shell().menu();
             const QPoint outside(-40, 10);
             QMouseEvent press(QEvent::MouseButtonPress, outside, menu->mapToGlobal(outside), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(menu, &press);
         },
         false},
        {"a change of displays",
         [](Shell& s) {
             // The screens change before the signal goes out, so whoever reads them on the signal
             // sees the new set.
             s.r.plugLeftOnly();
             emit s.r.notifications.screenParametersChanged();
         },
         false},
        {"opening settings", [](Shell& s) { s.shell().openSettings(); }, true},
        {"Settings…",
         [](Shell& s) { ASSERT_TRUE(widgets::clickOn(s.menuButton(QStringLiteral("settings")))); }, true},
        {"Layouts…", [](Shell& s) { ASSERT_TRUE(widgets::clickOn(s.menuButton(QStringLiteral("layouts")))); },
         true},
    };
    for (const Closer& closer : closers) {
        SCOPED_TRACE(closer.name);
        // Brings back both displays after the closer that leaves only the left one.
        r.plugBoth();
        emit r.notifications.screenParametersChanged();
        // A settings window still showing from an earlier closer would hide whether the current
        // one opened it.
        if (settings().window())
            settings().window()->hide();
        open();
        closer.close(*this);
        settle();
        EXPECT_EQ(shell().menu(), nullptr);
        EXPECT_FALSE(r.c().focusedWindow().has_value());
        // one read of the weak pointer: a second could be null for all the optimiser knows
        const QWidget* window = settings().window();
        // A window that has not been made yet counts as not shown, as for the closers that run
        // before settings are first opened.
        EXPECT_EQ(window && window->isVisible(), closer.showsSettings);
    }
    EXPECT_EQ(r.c().settingsPane(), Pane::layouts) << "Layouts… asks for its pane";
}

TEST_F(Shell, PopUpsFromTheMenuLeaveItOpen) {
    MenuPanel& menu = open();
    // The pop-up is a child of the menu but lives on the stack; it is destroyed at the end of the
    // test and leaves its parent's list then.
    QMenu popUp(&menu);
    popUp.addAction(QStringLiteral("Editor"));
    popUp.popup(menu.mapToGlobal(QPoint(20, 20)));
    settle();
    ASSERT_TRUE(popUp.isVisible());
    popUp.close();
    settle();
    // Comparing addresses shows that it is the same panel, not one closed and opened anew.
    EXPECT_EQ(shell().menu(), &menu);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(r.c().focusedWindow().has_value());
}

TEST_F(Shell, TheIconOpensAndClosesTheMenu) {
    // Clicks 0 and 2 open the menu, 1 and 3 close it, so the second pair shows that it can be
    // opened again after closing.
    for (int click = 0; click < 4; ++click) {
        shell().iconClicked();
        settle();
        EXPECT_EQ(shell().menu() != nullptr, click % 2 == 0) << "click " << click;
    }
}

TEST_F(Shell, WithoutScreensTheMenuStaysClosed) {
    r.screens.setFailing(true);
    // Clicks directly instead of through open(), which expects a menu.
    shell().iconClicked();
    settle();
    EXPECT_EQ(shell().menu(), nullptr);
    EXPECT_FALSE(r.c().focusedWindow().has_value()) << "focus kept for a menu that never opened";
}

TEST_F(Shell, OpensByItselfOnlyOnTheVeryFirstLaunch) {
    struct Case {
        const char* name;
        // An invalid value means that the key is never written, as on a new machine.
        QVariant hasOpened;
        bool opens;
    };
    // QVariant converts the string "yes" to true, yet the menu must open for it: only a stored
    // boolean true counts as opened before.
    const std::vector<Case> cases = {
        {"never launched", QVariant(), true},
        {"launched, not opened", QVariant(false), true},
        {"not a boolean", QVariant(QStringLiteral("yes")), true},
        {"opened before", QVariant(true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A rig of its own for each case keeps the fixture's stored true and the writes of earlier
        // cases out of the result.
        Rig fresh;
        if (c.hasOpened.isValid())
            fresh.defaults.setValue(AppShell::hasOpenedKey, c.hasOpened);
        // Taken after the key is seeded, so the difference below counts only writes made by
        // starting and launching: one when the menu opens, none otherwise.
        const int writes = fresh.defaults.writes();
        fresh.started();
        SettingsWindowHost host(fresh.c());
        AppShell::Options options;
        options.trayAvailable = [] { return true; };
        options.iconWaitMs = 0;
        AppShell launched(fresh.c(), fresh.screens, fresh.defaults, host, options);
        launched.launch();
        settle();
        EXPECT_EQ(launched.menu() != nullptr, c.opens);
        EXPECT_EQ(fresh.defaults.value(AppShell::hasOpenedKey), c.opens ? QVariant(true) : c.hasOpened);
        EXPECT_EQ(fresh.defaults.writes() - writes, c.opens ? 1 : 0);
        EXPECT_EQ(host.window(), nullptr);
    }
}

TEST_F(Shell, WithoutATrayItSaysSoOnceAndOpensTheSettingsWindow) {
    // An invalid value undoes the fixture's true and makes this a first launch, where a menu would
    // be due if there were a tray.
    r.defaults.setValue(AppShell::hasOpenedKey, QVariant());
    int asked = 0;
    // The first 99 askings get a no; with a wait of zero the shell has to give up before the
    // hundredth.
    trayAvailable = [&asked] { return ++asked > 99; };
    shell().launch();
    settle();
    const QWidget* window = settings().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.value(0).contains(QStringLiteral("no system tray")));
    // no menu hangs from a tray that is not there, and a later launch with a tray still opens it once
    EXPECT_EQ(shell().menu(), nullptr);
    EXPECT_FALSE(r.defaults.value(AppShell::hasOpenedKey).isValid());
}

TEST_F(Shell, ATrayThatComesUpWhileTheProgramWaitsGetsTheIcon) {
    r.defaults.setValue(AppShell::hasOpenedKey, QVariant());
    int asked = 0;
    // The first asking gets a no and the second a yes, so the icon comes only if the shell asks
    // again even with a wait of zero.
    trayAvailable = [&asked] { return ++asked > 1; };
    shell().launch();
    settle();
    EXPECT_TRUE(said.isEmpty());
    EXPECT_EQ(settings().window(), nullptr);
    EXPECT_NE(shell().menu(), nullptr) << "the first launch's menu";
}

// The menu the icon opens lists applications under the names their desktop entries give them.
TEST_F(Shell, RestoreOneAppShowsTheApplicationsShownNames) {
    r.workspace.setApplicationEntry(QStringLiteral("editor"), QString(), QStringLiteral("Text Editor"));
    open();
    // A layout has to be saved first, as the list offers the applications of a saved layout.
    ASSERT_NE(menuButton(QStringLiteral("saveLayout")), nullptr);
    ASSERT_TRUE(widgets::clickOn(menuButton(QStringLiteral("saveLayout"))));
    // The rig settles before the widgets do, so that the button can follow what the save changed.
    r.settle();
    settle();
    QAbstractButton* restoreOne = menuButton(QStringLiteral("restoreOneApp"));
    ASSERT_NE(restoreOne, nullptr);
    ASSERT_TRUE(restoreOne->isEnabled());
    ASSERT_TRUE(widgets::clickOn(restoreOne));
    auto* list = shell().menu()->findChild<QMenu*>(QStringLiteral("restoreOneAppMenu"));
    ASSERT_NE(list, nullptr);
    QStringList titles;
    for (const QAction* action : list->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, QStringList{QStringLiteral("Text Editor")});
    // The list was found among the menu's children, so it is closed before the menu goes.
    list->close();
    shell().closeMenu();
    settle();
}

// Asking for access where it cannot be granted explains what the desktop lacks, in one window however
// often it is asked; with access there is nothing to explain.
TEST_F(Shell, AccessThatCannotBeGrantedIsExplainedOnce) {
    // Counts visible boxes only, because a closed one can stay among the top-level widgets until
    // it is deleted.
    const auto explanations = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->isVisible() && box->windowTitle() == QStringLiteral("Window access"))
                ++n;
        return n;
    };
    // Called for its effect: the shell must exist to answer the controller's request.
    shell();
    r.c().requestAccess();
    settle();
    EXPECT_EQ(explanations(), 0);

    open();
    r.accessibility.setTrusted(false);
    // Two requests without a settle() between them must still end in a single box.
    r.c().requestAccess();
    r.c().requestAccess();
    settle();
    EXPECT_EQ(explanations(), 1);
    EXPECT_EQ(shell().menu(), nullptr) << "the menu stays open over the explanation";
    // Top-level widgets outlive a test, so a box left open would be found by the next one. The
    // loop runs over a copy of the list, which closing does not disturb.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->close();
    settle();
}

// The explanation says what this desktop's way to access lacks.
TEST_F(Shell, TheExplanationOfAccessNamesWhatTheDesktopNeeds) {
    struct Case {
        const char* name;
        AccessRoute route;
        // Each of these parts has to occur in the box's informative text.
        QStringList says;
    };
    const Case cases[] = {
        {"X11", AccessRoute::windowManager, {QStringLiteral("EWMH")}},
        {"GNOME",
         AccessRoute::shellExtension,
         {QStringLiteral("GNOME Shell extension"), QStringLiteral("Extensions app"),
          QStringLiteral("log out")}},
    };
    shell();
    r.accessibility.setTrusted(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.accessibility.setAccessRoute(c.route);
        r.c().requestAccess();
        settle();
        QMessageBox* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                shown = box;
        ASSERT_NE(shown, nullptr);
        for (const QString& part : c.says)
            EXPECT_TRUE(shown->informativeText().contains(part)) << shown->informativeText().toStdString();
        // The box must be gone before the next route is tried, or the next request would meet the
        // old explanation instead of making its own.
        shown->close();
        settle();
    }
}

TEST_F(Shell, TheSettingsWindowIsMadeOnceAndReopensWhereTheUserLeftIt) {
    shell().openSettings();
    // The pointer is used again after close(), which holds only because closing hides the window
    // and does not delete it.
    QWidget* window = settings().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillamore Settings"));
    EXPECT_TRUE(window->isVisible());
    // The odd offset keeps the position from matching a default placement by chance. It is read
    // back afterwards because the platform may adjust a move.
    window->move(window->pos() + QPoint(37, 21));
    const QPoint left = window->pos();
    window->close();
    settle();
    EXPECT_FALSE(window->isVisible());

    shell().openSettings();
    EXPECT_EQ(settings().window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), left);
}

} // namespace
} // namespace quillamore
