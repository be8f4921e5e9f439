#pragma once

#include <QPointer>
#include <QWidget>

namespace quillamore {

class Controller;

// Keeps the settings window: made on first use, then the same window for the rest of the run, so
// closing it only hides it and reopening shows it as and where the user left it.
class SettingsWindowHost {
public:
    explicit SettingsWindowHost(Controller& controller);
    ~SettingsWindowHost();
    SettingsWindowHost(const SettingsWindowHost&) = delete;
    SettingsWindowHost& operator=(const SettingsWindowHost&) = delete;

    // Shows the window in front and gives it the keyboard; centred on the primary display the first time.
    void open();
    // Nothing until the first open().
    QWidget* window() const { return m_window; }

private:
    Controller& m_controller;
    QPointer<QWidget> m_window;
};

} // namespace quillamore
