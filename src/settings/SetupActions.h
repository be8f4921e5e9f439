#pragma once

#include "model/Display.h"

#include <QList>
#include <QString>
#include <QWidget>

class QMenu;

namespace quillamore {

class ActionButton;
class Controller;

// The menu's commands for the connected setup's layout, in the "Display setups" pane, so that the
// settings window offers them where no tray holds the menu: saving and restoring the layout, restoring
// one application's windows and undoing the last placement. They call what the menu calls and are
// disabled when the menu's are. Moving the focused window stays with the menu and `quillamore
// move-window`: both take the window that has the focus before they act, and while this window is in
// front the window with the focus is this one.
//
// Object names for tests and accessibility drivers: "saveLayout", "restoreLayout", "restoreOneApp",
// "restoreOneAppMenu", "undoRestore".
class SetupActions final : public QWidget {
    Q_OBJECT

public:
    explicit SetupActions(Controller& controller, QWidget* parent = nullptr);

    // Reads the controller again for the setup the window shows.
    void refresh(const QString& selectedID);
    void addToFocusOrder(QList<QWidget*>& chain) const;

private:
    void showAppMenu();

    Controller& m_controller;
    ActionButton* m_save = nullptr;
    ActionButton* m_restore = nullptr;
    ActionButton* m_restoreApp = nullptr;
    ActionButton* m_undo = nullptr;
    QMenu* m_appMenu = nullptr;
};

namespace settings {

// The layout commands go with the connected setup, with window access as in the menu, once it has a
// saved layout or there is a placement to undo (a pinned layout of another setup put on it).
bool showsSetupActions(const QString& selectedID, const QList<Display>& displays, bool trusted, bool saved,
                       bool canUndo);

} // namespace settings

} // namespace quillamore
