#pragma once

#include "controller/Pane.h"
#include "model/Profile.h"
#include "settings/SettingsRules.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace quillamore {

class ActionButton;
class BrandMark;
class Controller;
class DisplayMap;
class DisplayNameRow;
class LayoutManager;
class StatusPill;
class SymbolLabel;
class Switch;

// The settings window's content: a sidebar with the three panes and the status, and the pane the
// controller names. It keeps only the setup the user picked, the setup name and the display names being
// typed, and reads everything else from the controller whenever the controller changes, rebuilding only
// what changed so a field keeps its text and the keyboard focus.
//
// Object names for tests and accessibility drivers: "sidebar", "paneButtonN" (N from 1 in pane order),
// "detail" (the scrolling area), "paneTitle", "setupPicker", "layoutManager", "setupName", "rename",
// "identify", "displayNameRowN" (N from 1 in desk order; see DisplayNameRow for its parts),
// "saveFirstLayout", "allowAccess", "savedLine", "manageLayouts", "automatic", "openAtLogin",
// "approveLoginItems", "accessAllowed", "allow", "privacyNote", "message", "storeError".
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    // The smallest size; the window grows beyond it where its panes need more at the desktop's font.
    static constexpr int fixedWidth = 655;
    static constexpr int fixedHeight = 478;

    explicit SettingsView(Controller& controller, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The setup the panes show: the one picked while it is still saved, else the connected setup.
    QString selectedID() const;
    // Shows this setup, as choosing it in the setup picker does; a setup that is not saved shows the
    // connected one.
    void selectSetup(const QString& key);

    // As large as the "Display setups" and "General" panes need for what they show, so neither scrolls,
    // within the screen; it grows as their content does and does not shrink back while the font stays.
    // The "Layouts" pane takes what it gets and scrolls.
    QSize sizeHint() const override { return m_fit; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildSidebar();
    QWidget* buildDetail();
    QWidget* buildSetupsPane();
    QWidget* buildGeneralPane();
    // Fonts and colours, which follow the desktop's font and palette.
    void applyLook();

    // Reads the controller again.
    void refresh();
    void refreshPicker(Pane pane, const QString& id);
    void refreshSetups(const QString& id, const std::optional<Profile>& chosen);
    void refreshRows(const QList<Display>& ordered);
    void refreshLayouts(Pane pane, const QString& id);
    void refreshGeneral();
    // Keyboard order follows the sidebar, then the detail from top to bottom, whatever was rebuilt.
    void orderFocus();

    void applyName();
    // The height the detail area needs to show a pane without scrolling, at `width`.
    int paneHeight(Pane pane, int width) const;
    // Grows sizeHint() to what the panes need now; from the specified size again when `anew`.
    void fit(bool anew = false);

    Controller& m_controller;
    QSize m_fit{fixedWidth, fixedHeight};
    // the user's choice in the setup picker; nothing: the connected setup
    std::optional<QString> m_selected;
    // the setup whose stored name the name field was last given
    std::optional<QString> m_nameFor;
    QList<settings::SetupEntry> m_entries;
    QMap<QString, QString> m_mapNames;

    // sidebar
    QWidget* m_sidebar = nullptr;
    BrandMark* m_brand = nullptr;
    QLabel* m_brandName = nullptr;
    QList<QAbstractButton*> m_paneButtons;
    StatusPill* m_pill = nullptr;
    QWidget* m_divider = nullptr;

    // detail
    QScrollArea* m_scroll = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_pickerRow = nullptr;
    QLabel* m_pickerLabel = nullptr;
    QComboBox* m_picker = nullptr;
    QLabel* m_storeError = nullptr;

    // "Display setups"
    QWidget* m_setupsPane = nullptr;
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
    ActionButton* m_manage = nullptr;

    // "Layouts"
    QWidget* m_layoutsPane = nullptr;
    QPointer<LayoutManager> m_manager;

    // "General"
    QWidget* m_generalPane = nullptr;
    QList<QLabel*> m_optionTitles;
    QList<QLabel*> m_optionDetails;
    QList<QWidget*> m_generalDividers;
    Switch* m_automatic = nullptr;
    Switch* m_login = nullptr;
    ActionButton* m_approve = nullptr;
    QWidget* m_allowed = nullptr;
    SymbolLabel* m_allowedSymbol = nullptr;
    QLabel* m_allowedText = nullptr;
    ActionButton* m_allow = nullptr;
    SymbolLabel* m_lockSymbol = nullptr;
    QLabel* m_privacyNote = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace quillamore
