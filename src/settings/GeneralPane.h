#pragma once

#include "settings/SettingsPane.h"

#include <QList>

class QLabel;

namespace quillamore {

class ActionButton;
class SymbolLabel;
class Switch;

// The "General" pane: automatic layouts, opening at login, window access, quitting and where the layouts
// are kept.
//
// Object names for tests and accessibility drivers: "automatic", "openAtLogin", "approveLoginItems",
// "accessAllowed", "allow", "quit", "privacyNote", "message".
class GeneralPane final : public SettingsPane {
    Q_OBJECT

public:
    explicit GeneralPane(Controller& controller, QWidget* parent = nullptr);

    void refresh() override;
    void applyLook(const QFont& base, const QPalette& colours) override;
    void addToFocusOrder(QList<QWidget*>& chain) const override;

signals:
    void quitRequested();

private:
    QList<QLabel*> m_optionTitles;
    QList<QLabel*> m_optionDetails;
    QList<QWidget*> m_dividers;
    Switch* m_automatic = nullptr;
    Switch* m_login = nullptr;
    ActionButton* m_approve = nullptr;
    QWidget* m_allowed = nullptr;
    SymbolLabel* m_allowedSymbol = nullptr;
    QLabel* m_allowedText = nullptr;
    ActionButton* m_allow = nullptr;
    ActionButton* m_quit = nullptr;
    SymbolLabel* m_lockSymbol = nullptr;
    QLabel* m_privacyNote = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace quillamore
