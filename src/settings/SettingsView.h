#pragma once

#include "controller/Pane.h"

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace quillamore {

class BrandMark;
class Controller;
class GeneralPane;
class LayoutsPane;
class SettingsPane;
class SetupsPane;
class StatusPill;

// The settings window's content: a sidebar with the three panes and the status, and the pane the
// controller names with its title, the setup picker where the pane has one, and the storage problem. It
// keeps only the setup the user picked; the panes keep what is being typed in them and read everything
// else from the controller, rebuilding only what changed so a field keeps its text and the keyboard focus.
//
// Object names for tests and accessibility drivers: "sidebar", "paneButtonN" (N from 1 in pane order),
// "detail" (the scrolling area), "paneTitle", "setupPicker", "panes" (the panes' stack), "setupsPane",
// "layoutsPane", "generalPane" (see SetupsPane, LayoutsPane and GeneralPane for their parts), "storeError".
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

signals:
    // "Quit" in the "General" pane.
    void quitRequested();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildSidebar();
    QWidget* buildDetail();
    // Fonts and colours, which follow the desktop's font and palette.
    void applyLook();

    SettingsPane* pane(Pane pane) const;
    // Reads the controller again for everything around the panes, and shows the pane it names.
    void refresh();
    void refreshPicker(Pane pane, const QString& id);
    void showPane(Pane pane);
    // Keyboard order follows the sidebar, then the detail from top to bottom, whatever was rebuilt.
    void orderFocus();

    // The height the detail area needs to show a pane without scrolling, at `width`.
    int paneHeight(Pane pane, int width) const;
    // Grows sizeHint() to what the panes need now; from the specified size again when `anew`.
    void fit(bool anew = false);

    Controller& m_controller;
    QSize m_fit{fixedWidth, fixedHeight};
    // the user's choice in the setup picker; nothing: the connected setup
    std::optional<QString> m_selected;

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
    QStackedWidget* m_panes = nullptr;
    SetupsPane* m_setups = nullptr;
    LayoutsPane* m_layouts = nullptr;
    GeneralPane* m_general = nullptr;
    QLabel* m_storeError = nullptr;
};

} // namespace quillamore
