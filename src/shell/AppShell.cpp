/*
 * Runs the tray icon and the single menu that hangs from it, and turns to the settings window
 * where no tray exists. launch() starts everything, then clicks reach iconClicked(), where
 * m_toggle decides between opening, closing and doing nothing. openMenu() records the focused
 * window before it shows a new panel; closing goes through the panel's closed signal to
 * menuClosed(), which drops the panel and that record together. m_menu being set is what "open"
 * means throughout, and m_clock gives clicks and closing presses times that can be compared.
 */
#include "shell/AppShell.h"

#include "controller/AccessText.h"
#include "controller/Controller.h"
#include "kit/Icons.h"
#include "menu/MenuPanel.h"
#include "menu/MenuPlacement.h"
#include "menu/MenuView.h"
#include "platform/Defaults.h"
#include "platform/Screens.h"
#include "shell/SettingsWindowHost.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>

#include <cstdio>

namespace quillamore {

namespace {

// A tray that cannot tell where its icon is: the menu hangs from a rectangle of this size at the cursor.
constexpr int cursorAnchorSize = 24;
// At the default iconWaitMs of 2000 this allows about 40 looks at the icon's position before the
// menu opens anyway.
constexpr int iconPollMs = 50;

void sayOnStderr(const QString& sentence) {
    std::fputs(qPrintable(sentence + u'\n'), stderr);
}

} // namespace

AppShell::AppShell(Controller& controller, Screens& screens, Defaults& defaults, SettingsWindowHost& settings,
                   Options options, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_screens(screens)
    , m_defaults(defaults)
    , m_settings(settings)
    , m_options(std::move(options))
    , m_toggle(QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
    // checkTray() calls `say` without testing it, and calling an empty std::function would throw,
    // so a default is put in here.
    if (!m_options.say)
        m_options.say = sayOnStderr;
    // Started before a click can arrive, because elapsed() means nothing on a timer that was not
    // started.
    m_clock.start();

    m_tray.setIcon(icons::trayIcon());
    m_tray.setToolTip(tr("Quillamore · Window layouts"));
    connect(&m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // the icon has no menu of its own: either button opens ours
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            iconClicked();
    });

    connect(&m_controller, &Controller::accessHelpNeeded, this, &AppShell::explainAccess);

    // a change of displays closes the menu: its place was worked out for the old ones
    auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &AppShell::closeMenu);
        connect(screen, &QScreen::availableGeometryChanged, this, &AppShell::closeMenu);
    };
    // Screens present now are watched here and later ones through screenAdded. Qt drops the
    // connections of a screen when it is destroyed, so removal needs no unwatching.
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        closeMenu();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &AppShell::closeMenu);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &AppShell::closeMenu);
    // The controller reports other changes through the same signal, so the displays are compared
    // with those noted at opening, and the menu stays open when they are equal.
    connect(&m_controller, &Controller::changed, this, [this] {
        if (m_menu && m_controller.displays() != m_menuDisplays)
            closeMenu();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            closeMenu();
    });
}

// Disconnecting first keeps menuClosed() from being called by the panel while the shell is being
// destroyed. Its work is done here instead, with a direct delete, since the event loop may no
// longer run to carry out deleteLater().
AppShell::~AppShell() {
    if (m_menu) {
        m_menu->disconnect(this);
        delete m_menu;
        m_controller.clearMenuFocus();
    }
}

MenuPanel* AppShell::menu() const {
    return m_menu;
}

// The icon is shown before nameIcon() looks for its window, and also when no tray is there yet. In
// that case one check follows after trayWaitMs, not a series: with the default 3000, a tray that
// comes up after one second is noticed after three.
void AppShell::launch() {
    m_tray.show();
    if (m_options.trayAvailable()) {
        nameIcon();
        openOnFirstLaunch();
        return;
    }
    QTimer::singleShot(m_options.trayWaitMs, this, &AppShell::checkTray);
}

void AppShell::checkTray() {
    if (m_options.trayAvailable()) {
        nameIcon();
        openOnFirstLaunch();
        return;
    }
    // exchange() returns the old flag and sets it in one step, so the message is given the first
    // time only, while the settings window is opened on each call.
    if (!std::exchange(m_toldNoTray, true))
        m_options.say(tr("Quillamore: no system tray is running, so its icon cannot be shown; "
                         "the settings window opens instead."));
    openSettings();
}

void AppShell::openOnFirstLaunch() {
    const QVariant opened = m_defaults.value(hasOpenedKey);
    // Only a real boolean true counts as opened. A missing value, or a string "true" that toBool()
    // alone would accept, is treated as a first launch.
    if (opened.typeId() == QMetaType::Bool && opened.toBool())
        return;
    // written first, so the menu opens by itself once, even if this run ends while it is open
    m_defaults.setValue(hasOpenedKey, true);
    // Started once here and not in waitForIcon(), so that the repeated calls share one deadline
    // instead of each beginning a new one.
    m_iconWait.start();
    waitForIcon();
}

void AppShell::waitForIcon() {
    // An XEmbed tray takes the icon in a moment after it was shown; until then the icon's window stands
    // at the root's corner, and the menu would hang from there.
    const QRect icon = m_tray.geometry();
    // An invalid rectangle means the tray does not tell the position, so waiting would gain
    // nothing and it counts as placed. A valid icon at (0, 0) is waited for; one at (1800, 0) is
    // accepted, since one differing coordinate is enough.
    const bool placed = !icon.isValid() || icon.topLeft() != QPoint(0, 0);
    if (placed || m_iconWait.hasExpired(m_options.iconWaitMs)) {
        openMenu(std::nullopt);
        return;
    }
    // If the user opens the menu by a click between two looks, the later openMenu() finds m_menu
    // set and returns.
    QTimer::singleShot(iconPollMs, this, &AppShell::waitForIcon);
}

void AppShell::nameIcon() {
    // the XEmbed icon is a window of ours; QSystemTrayIcon has no accessible name to give it
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("QSystemTrayIconSys"))
            widget->setAccessibleName(QStringLiteral("Quillamore"));
    }
}

// A press that closed the menu may be followed by a click report for the same press, when m_menu
// is already null. closedByPress() has told m_toggle about it, so the answer can be `nothing`
// rather than opening the menu again.
void AppShell::iconClicked() {
    const QPoint cursor = QCursor::pos();
    switch (m_toggle.clicked(m_menu != nullptr, m_clock.elapsed())) {
    case MenuToggle::Step::open:
        openMenu(cursor);
        break;
    case MenuToggle::Step::close:
        closeMenu();
        break;
    case MenuToggle::Step::nothing:
        break;
    }
}

void AppShell::openMenu(const std::optional<QPoint>& click) {
    if (m_menu)
        return;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const std::optional<QList<Screen>> screens = m_screens.screens();
    if (!primary || !screens)
        return;
    const QRect primaryRoot = primary->geometry();
    QRect icon = m_tray.geometry();
    // Without a known icon, the anchor is centred on the click, or on the cursor if there was
    // none. A click at (500, 40) gives a square from 489 to 512 across and 29 to 52 down.
    if (!icon.isValid()) {
        icon = QRect(QPoint(0, 0), QSize(cursorAnchorSize, cursorAnchorSize));
        icon.moveCenter(click.value_or(QCursor::pos()));
    }
    std::optional<QPointF> clickPoint;
    if (click)
        clickPoint = screenPointFromRoot(*click, primaryRoot);
    const std::optional<MenuPlacement> placement =
        MenuPlacement::choose(screenFromRoot(icon, primaryRoot), clickPoint, *screens);
    // Every early return comes before captureMenuFocus(), so a menu that could not be placed
    // leaves no recorded window behind.
    if (!placement)
        return;

    // before the menu shows, so the window recorded is the one the user was working in
    m_controller.captureMenuFocus();
    // An unset compositorRunning counts as no compositor, which gives the opaque menu.
    const bool translucent = m_options.compositorRunning && m_options.compositorRunning();
    MenuView* view = makeContent();
    auto* panel = new MenuPanel(*placement, primaryRoot, translucent, view);
    connect(panel, &MenuPanel::closed, this, &AppShell::menuClosed);
    connect(panel, &MenuPanel::pressedOutside, this, &AppShell::closedByPress);
    connect(view, &MenuView::contentHeightChanged, panel, &MenuPanel::fitContentHeight);
    // Both members are set before show(), so a signal that arrives while the panel appears already
    // finds the menu open and has the right displays to compare with.
    m_menu = panel;
    m_menuDisplays = m_controller.displays();
    panel->show();
}

// Does nothing without a menu, so callers need not check. The pointer is left for menuClosed() to
// clear when the panel reports that it closed.
void AppShell::closeMenu() {
    if (m_menu)
        m_menu->close();
}

// Runs inside a signal of the panel, so the panel may only be deleted later, once its own code has
// returned. m_menu is cleared at once, so the next click can open a new menu without waiting for
// that deletion.
void AppShell::menuClosed() {
    MenuPanel* panel = m_menu;
    m_menu = nullptr;
    if (panel)
        panel->deleteLater();
    m_controller.clearMenuFocus();
}

void AppShell::closedByPress(const QPoint& globalPosition) {
    // A tray that keeps the icon's place to itself (StatusNotifierItem) lives in another program, which
    // the menu's grab keeps every press from; only a known icon can report the closing press again.
    const QRect icon = m_tray.geometry();
    // The icon is widened by one pixel on each side, so a press right at its edge counts too: an
    // icon from x 100 to 123 accepts 99 to 124.
    const bool onIcon = icon.isValid() && icon.adjusted(-1, -1, 1, 1).contains(globalPosition);
    m_toggle.closedByPress(onIcon, m_clock.elapsed());
}

void AppShell::openSettings() {
    closeMenu();
    m_settings.open();
}

void AppShell::explainAccess() {
    closeMenu();
    // The box deletes itself when closed, which sets this QPointer to null. A repeated request
    // thus raises the open box, and one made after closing builds a new box.
    if (QMessageBox* shown = m_accessHelp.data()) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    auto* box =
        new QMessageBox(QMessageBox::Information, tr("Window access"),
                        tr("Quillamore can’t read or move windows in this session."), QMessageBox::Ok);
    if (m_controller.accessRoute() == AccessRoute::shellExtension) {
        box->setInformativeText(access::extensionHelp(m_controller.extensionStatus()));
    } else if (m_controller.accessRoute() == AccessRoute::kwinScript) {
        box->setInformativeText(
            tr("In KDE Plasma on Wayland, Quillamore reads and moves windows through its own KWin script, "
               "which it asks KWin to run while Quillamore runs. KWin did not run it: Quillamore needs "
               "KWin 6 (Plasma 6) and its script installed beside the program. Once KWin runs the script, "
               "access follows by itself."));
    } else {
        box->setInformativeText(
            tr("It needs an X11 session with a window manager that follows the EWMH standard, such as "
               "Openbox, Xfwm, KWin or Mutter running on X11. Wayland sessions don’t let one program "
               "move another’s windows. Once the window manager runs, access follows by itself."));
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_accessHelp = box;
    // show() returns at once, unlike exec(), so the program goes on working while the help is
    // open.
    box->show();
}

MenuView* AppShell::makeContent() {
    auto* view = new MenuView(m_controller);
    view->setApplicationNames([this](const QString& id) { return m_controller.applicationName(id); });
    // The pane is chosen before the window opens, so it comes up on the requested one.
    connect(view, &MenuView::settingsRequested, this, [this](Pane pane) {
        m_controller.setSettingsPane(pane);
        openSettings();
    });
    connect(view, &MenuView::quitRequested, this, [this] {
        closeMenu();
        QCoreApplication::quit();
    });
    connect(view, &MenuView::closeRequested, this, &AppShell::closeMenu);
    return view;
}

} // namespace quillamore
