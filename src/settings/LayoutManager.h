#pragma once

#include "kit/MenuButton.h"
#include "settings/LayoutRules.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace quillamore {

class Controller;
class DisplayMap;
class ActionButton;
class FlatButton;
class LayoutEditor;

// One pinned layout in the manager's list: a pin symbol, the name and the window count; the active row is
// highlighted, checked for assistive technology, and its name is semibold.
class LayoutPinRow final : public MenuButton {
    Q_OBJECT

public:
    LayoutPinRow(const QUuid& id, const QString& name, const QString& count, QWidget* parent = nullptr);

    const QUuid& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QString& count() const { return m_count; }
    void setActive(bool active);
    bool active() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    QFont nameFont() const;
    QFont countFont() const;

    QUuid m_id;
    QString m_name;
    QString m_count;
};

// The pinned layouts of one display setup: the list, the selected pin on a map with its saved windows,
// and the commands to restore, edit, delete and create pins. It keeps only which pin the user picked and
// whether the saved windows are shown, and reads everything else from the controller whenever it changes.
//
// Object names for tests and accessibility drivers: "newLayout", "pinRow" (each row), "noPins", "map",
// "positionsSaved", "restore", "edit", "delete", "savedWindows" (the group's toggle), "noSavedWindows",
// "displayHeading", "windowLabel", "removeWindow", "notConnected", "allowAccess", "message"; the editor
// sheet "layoutEditor", the confirmation "confirmation".
class LayoutManager final : public QWidget {
    Q_OBJECT

public:
    LayoutManager(Controller& controller, const QString& setup, QWidget* parent = nullptr);
    ~LayoutManager() override;

    const QString& setup() const { return m_setup; }

    // The pin on the map: the one picked, else the first; nothing without pins.
    std::optional<QUuid> activePin() const;
    bool savedWindowsShown() const { return m_expanded; }

    // The sheet or the confirmation open now, if any.
    LayoutEditor* editor() const;
    QMessageBox* confirmation() const;

    // Opens the editor for a new layout (nothing) or for a pin.
    void openEditor(const std::optional<PinnedLayout>& pin);

protected:
    void changeEvent(QEvent* event) override;

private:
    // what the rebuilt parts show now, to rebuild them only when it changes
    struct ShownRow {
        QUuid id;
        QString name;
        QString count;
        friend bool operator==(const ShownRow&, const ShownRow&) = default;
    };
    struct ShownWindow {
        QUuid id;
        QString label;
        friend bool operator==(const ShownWindow&, const ShownWindow&) = default;
    };
    struct ShownGroup {
        QString heading;
        QList<ShownWindow> windows;
        friend bool operator==(const ShownGroup&, const ShownGroup&) = default;
    };
    struct ShownWindows {
        bool none = false; // the pin holds no windows at all
        QList<ShownGroup> groups;
        friend bool operator==(const ShownWindows&, const ShownWindows&) = default;
    };

    void build();
    void applyLook();
    // Reads the controller again.
    void refresh();
    void refreshPins(const std::optional<Profile>& profile, const std::optional<PinnedLayout>& active);
    void refreshWindows(const std::optional<PinnedLayout>& active);
    void rebuildWindows(const ShownWindows& shown);
    void orderFocus();

    void select(const QUuid& id);
    void setExpanded(bool expanded);
    void confirm(const layouts::Confirmation& text, std::function<void()> action);
    void confirmDeletion();
    void confirmRemoval(const QUuid& window);

    Controller& m_controller;
    QString m_setup;
    std::optional<QUuid> m_selected;
    bool m_expanded = false;
    std::optional<QUuid> m_shownActive;

    QList<ShownRow> m_rows;
    std::optional<ShownWindows> m_windows;
    QMap<QString, QString> m_names;

    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    ActionButton* m_newLayout = nullptr;
    QWidget* m_pinList = nullptr;
    QVBoxLayout* m_pinRows = nullptr;
    QLabel* m_noPins = nullptr;
    QWidget* m_activeBlock = nullptr;
    QWidget* m_divider = nullptr;
    DisplayMap* m_map = nullptr;
    QLabel* m_positionsSaved = nullptr;
    QWidget* m_buttonRow = nullptr;
    ActionButton* m_restore = nullptr;
    ActionButton* m_edit = nullptr;
    ActionButton* m_delete = nullptr;
    QAbstractButton* m_disclosure = nullptr;
    QWidget* m_windowsBlock = nullptr;
    QVBoxLayout* m_windowRows = nullptr;
    QLabel* m_notConnected = nullptr;
    ActionButton* m_allowAccess = nullptr;
    QLabel* m_message = nullptr;

    QPointer<LayoutEditor> m_editor;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace quillamore
