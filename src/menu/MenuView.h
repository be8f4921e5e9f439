#pragma once

#include "controller/Pane.h"
#include "menu/MenuRules.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace quillamore {

class ActionButton;
class BrandMark;
class Controller;
class DisplayMap;
class ElidedLabel;
class FlatButton;
class StatusPill;

class DisplayButtonGrid;

// What the menu panel shows: the automation's state, the connected displays, the current setup and its
// layout, and every menu command. It keeps only the name being typed for a new pinned layout and reads
// everything else from the controller whenever the controller changes. A new one is made each time the
// menu opens, so the naming field starts closed.
//
// Object names for tests and accessibility drivers: "caption", "identify", "displayButtonN" (N from 1 in desk
// order), "setupName", "savedLine", "saveLayout", "restoreLayout", "pinnedLayouts" (the scrolling list),
// "pinRow" (each row), "saveAsLayout", "layoutName", "cancelNaming", "pin", "nameError", "restoreOneApp",
// "restoreOneAppMenu", "undoRestore", "allowAccess", "statusLine", "settings", "layouts", "pause", "quit".
class MenuView : public QWidget {
    Q_OBJECT

public:
    explicit MenuView(Controller& controller, QWidget* parent = nullptr);
    ~MenuView() override;

    // How "Restore one app" names applications; without a rule each is listed by its window class.
    void setApplicationNames(menu::AppNameRule names);

    // The height the content wants at the width it has.
    int contentHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // No taller than the content at this width: wrapped text would otherwise ask for the height it needs
    // when squeezed to its narrowest.
    QSize minimumSizeHint() const override;

signals:
    // "Settings…" asks for the pane the settings window shows now, "Layouts…" for the layouts pane.
    void settingsRequested(Pane pane);
    void quitRequested();
    // Escape outside the naming field.
    void closeRequested();
    void contentHeightChanged(int height);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    // The menu's sections from top to bottom, each making its widgets and wiring them.
    QWidget* buildHeader();
    QLayout* buildDisplays();
    QLayout* buildSetup();
    QWidget* buildActions();
    // Pinned layouts, naming a new one, restoring one application and undo: disabled as a whole.
    QWidget* buildLayoutSection();
    QWidget* buildPins();
    QWidget* buildNaming();
    QWidget* buildSaveAsRow();
    QWidget* buildUndo();
    QWidget* buildAccess();
    QWidget* buildFooter();
    // Fonts and colours of the plain labels, which follow the desktop's font and palette.
    void applyLook();
    // Reads the controller again.
    void refresh();
    void refreshPins(const std::optional<Profile>& current);
    void refreshNaming();
    // Keyboard order follows the column from top to bottom, whatever was rebuilt.
    void orderFocus();
    void reportHeight();

    void openNaming();
    void saveNewPin();
    void cancelNaming();
    void showAppMenu();
    void identify();

    Controller& m_controller;
    menu::AppNameRule m_appNames;
    bool m_namingPin = false;
    QString m_setupKey;
    QList<menu::PinRow> m_pinRows;
    int m_reportedHeight = -1;

    QVBoxLayout* m_column = nullptr;
    BrandMark* m_brand = nullptr;
    QLabel* m_title = nullptr;
    StatusPill* m_pill = nullptr;
    ElidedLabel* m_caption = nullptr;
    FlatButton* m_identify = nullptr;
    DisplayMap* m_map = nullptr;
    DisplayButtonGrid* m_displayButtons = nullptr;
    ElidedLabel* m_setupName = nullptr;
    QLabel* m_savedLine = nullptr;
    QWidget* m_actionRow = nullptr;
    ActionButton* m_saveLayout = nullptr;
    ActionButton* m_restoreLayout = nullptr;
    QWidget* m_layoutSection = nullptr;
    QWidget* m_pinBlock = nullptr;
    QLabel* m_pinTitle = nullptr;
    QScrollArea* m_pinList = nullptr;
    QWidget* m_pinRowsHost = nullptr;
    QWidget* m_namingBlock = nullptr;
    QLineEdit* m_nameField = nullptr;
    ActionButton* m_cancelNaming = nullptr;
    ActionButton* m_pin = nullptr;
    QLabel* m_nameError = nullptr;
    QWidget* m_saveAsRow = nullptr;
    FlatButton* m_saveAs = nullptr;
    FlatButton* m_restoreApp = nullptr;
    QMenu* m_appMenu = nullptr;
    QWidget* m_undoRow = nullptr;
    FlatButton* m_undo = nullptr;
    QWidget* m_accessBlock = nullptr;
    QLabel* m_accessText = nullptr;
    ActionButton* m_allowAccess = nullptr;
    QLabel* m_statusLine = nullptr;
    QWidget* m_divider = nullptr;
    FlatButton* m_settings = nullptr;
    FlatButton* m_layouts = nullptr;
    FlatButton* m_pause = nullptr;
    FlatButton* m_quit = nullptr;
};

} // namespace quillamore
