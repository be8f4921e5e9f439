#pragma once

#include "Desk.h"
#include "Program.h"
#include "ProgramHome.h"

#include "desktop/WindowAccess.h"
#include "model/Display.h"
#include "model/Rect.h"
#include "model/SavedWindow.h"
#include "platform/Notifications.h"
#include "platform/SystemClock.h"
#include "platform/x11/X11Platform.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What the user's stories share: the installed program with a home of its own, run as a session starts
// it and as a command; and the test's own hands on the desk's windows, on connections of its own.
namespace quillamore::e2e {

// The test's own hands on the windows: the platform layer the program uses, on connections of its own.
class Hands {
public:
    Hands();
    bool isConnected() const { return m_platform && m_platform->isConnected(); }

    // The connected displays now, and their setup key.
    QList<Display> displays();
    QString setup();

    // The window of `app` with `title` as a scan sees it now.
    std::optional<SavedWindow> live(const QString& app, const QString& title);
    std::optional<Rect> frame(const QString& app, const QString& title);
    // Moves it and waits until the window manager has it there.
    testing::AssertionResult move(const QString& app, const QString& title, const Rect& target);

private:
    WindowAccess::Scan scan();

    Notifications m_notifications;
    SystemClock m_clock;
    std::unique_ptr<X11Platform> m_platform;
    std::unique_ptr<WindowAccess> m_mover;
};

// A story's stage: the desk back to its two standard monitors, a fresh home, the program that lives
// there, and the test's own hands on the windows.
class Story : public testing::Test {
protected:
    void SetUp() override;
    // Ends the program and the test's windows; a desk whose server went down is started afresh, any
    // other is left with its two standard monitors.
    void TearDown() override;

    // Two notes: "Left note" on the left monitor, "Right note" on the right one, which has the focus.
    void openNotes();
    // The windows of the setup's automatic layout as profiles.json holds them now; read only, for the
    // program may be writing it. None while there is no such setup or the file does not read.
    QList<SavedWindow> savedWindows(const QString& setup) const;

    desk::Desk* desk = nullptr;
    desk::ProgramHome home;
    std::unique_ptr<Hands> hands; // goes before a fresh desk comes
    std::unique_ptr<desk::Client> client;
    Program program{home};
};

// The program's windows on the desk's display.
std::vector<ShownWindow> shownWindows();
std::optional<ShownWindow> shownWindow(const QString& title);
// The program's menu and its settings window, when they are on screen.
std::optional<ShownWindow> menu();
std::optional<ShownWindow> settingsWindow();
// The restore notice: a dialog of the program's titled with its name, larger than the tray icon.
std::optional<ShownWindow> notice();
// The window that has the keyboard now (_NET_ACTIVE_WINDOW), as xdotool reads it.
std::optional<quint32> activeWindow();
// The window is on screen and has the keyboard, so keys pressed now go to it.
bool hasKeyboard(const std::optional<ShownWindow>& window);

// The test's keyboard and pointer on the desk, through xdotool; true when it exited 0.
bool xdotool(const QStringList& arguments);
// Keys as xdotool names them: "Tab", "shift+Tab", "space", "Escape".
bool press(const QString& keys);
bool typeText(const QString& text);
bool clickAt(const QPoint& point);

// Within the two pixels a placement may miss by.
bool within2(const Rect& a, const Rect& b);
std::string describe(const Rect& r);
std::string describe(const std::optional<Rect>& r);

} // namespace quillamore::e2e
