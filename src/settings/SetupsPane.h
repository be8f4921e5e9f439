#pragma once

#include "model/Profile.h"
#include "settings/SettingsPane.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace quillamore {

class ActionButton;
class DisplayMap;
class DisplayNameRow;
class SetupActions;

// The "Display setups" pane: the chosen setup's displays on a map with its saved windows, its name, the
// user's names for its displays, and the first layout to save; for the connected setup, the menu's layout
// commands. It keeps only the setup name being typed.
//
// Object names for tests and accessibility drivers: "setupName", "rename", "identify", "displayNameRowN"
// (N from 1 in desk order; see DisplayNameRow for its parts), "saveFirstLayout", "allowAccess",
// "savedLine", "setupActions" (see SetupActions for its parts), "manageLayouts".
class SetupsPane final : public SettingsPane {
public:
    // `selectedID` names the setup the window shows.
    SetupsPane(Controller& controller, std::function<QString()> selectedID, QWidget* parent = nullptr);

    void refresh() override;
    void applyLook(const QFont& base, const QPalette& colours) override;
    void addToFocusOrder(QList<QWidget*>& chain) const override;

private:
    void refreshRows(const QList<Display>& ordered);
    void applyName();

    std::function<QString()> m_selectedID;
    // the setup whose stored name the name field was last given
    std::optional<QString> m_nameFor;

    DisplayMap* m_map = nullptr;
    QWidget* m_renameRow = nullptr;
    QLineEdit* m_nameField = nullptr;
    ActionButton* m_rename = nullptr;
    QLabel* m_namesTitle = nullptr;
    ActionButton* m_identify = nullptr;
    QWidget* m_rowsBox = nullptr;
    QList<DisplayNameRow*> m_rows;
    QList<QWidget*> m_rowDividers;
    ActionButton* m_saveFirst = nullptr;
    ActionButton* m_allowAccess = nullptr;
    QLabel* m_savedLine = nullptr;
    SetupActions* m_actions = nullptr;
    ActionButton* m_manage = nullptr;
};

} // namespace quillamore
