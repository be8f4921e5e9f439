#pragma once

#include "menu/MenuToggle.h"
#include "model/Display.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

namespace quillamore {

class Controller;
class Defaults;
class MenuPanel;
class MenuView;
class Screens;
class SettingsWindowHost;

// The program's face: the tray icon, the menu it opens and closes, and the way to the settings window.
// Every way the menu closes (the icon, a press elsewhere, Escape, the program losing focus, a change of
// displays, opening settings, quitting) forgets the window the menu was opened over.
class AppShell final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Whether a compositor runs, asked each time the menu opens; without one the menu is opaque.
        std::function<bool()> compositorRunning;
        // Whether a system tray is there to hold the icon.
        std::function<bool()> trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        // How long a tray that is not there yet may take to come up, as when the session starts the
        // program before its panel.
        int trayWaitMs = 3000;
        // How long the menu that opens by itself waits for the tray to place the icon.
        int iconWaitMs = 2000;
        // Where the program tells the user that there is no tray.
        std::function<void(const QString&)> say;
    };

    // Everything passed must outlive the shell.
    AppShell(Controller& controller, Screens& screens, Defaults& defaults, SettingsWindowHost& settings,
             Options options, QObject* parent = nullptr);
    ~AppShell() override;

    // Shows the tray icon; on the very first launch ever the menu then opens by itself. Without a system
    // tray the settings window opens instead, so the program stays usable.
    void launch();

    // The tray icon was clicked: opens the menu, or closes the open one.
    void iconClicked();
    // Opens the menu, hanging from the tray icon; `click`: where the icon was clicked, in root
    // coordinates. Nothing happens when no screen can be read.
    void openMenu(const std::optional<QPoint>& click);
    void closeMenu();
    // Closes the menu and shows the settings window.
    void openSettings();

    // The open menu, or nothing.
    MenuPanel* menu() const;
    QSystemTrayIcon& tray() { return m_tray; }

    static inline const QString hasOpenedKey = QStringLiteral("hasOpened");

private:
    MenuView* makeContent();
    void menuClosed();
    void closedByPress(const QPoint& globalPosition);
    void checkTray();
    void openOnFirstLaunch();
    void waitForIcon();
    void nameIcon();
    // Says what window access needs on this desktop, once at a time.
    void explainAccess();

    Controller& m_controller;
    Screens& m_screens;
    Defaults& m_defaults;
    SettingsWindowHost& m_settings;
    Options m_options;
    QSystemTrayIcon m_tray;
    MenuToggle m_toggle;
    QElapsedTimer m_clock;
    QElapsedTimer m_iconWait;
    QPointer<MenuPanel> m_menu;
    QPointer<QMessageBox> m_accessHelp;
    // the displays when the menu opened: any change closes it
    QList<Display> m_menuDisplays;
    bool m_toldNoTray = false;
};

} // namespace quillamore
