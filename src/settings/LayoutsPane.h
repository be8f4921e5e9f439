#pragma once

#include "settings/SettingsPane.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace quillamore {

class LayoutManager;

// The "Layouts" pane: the layout manager of the chosen setup, made new for each visit and for each setup
// chosen, so nothing picked in it carries over.
//
// Object names for tests and accessibility drivers: "layoutManager" (see LayoutManager for its parts).
class LayoutsPane final : public SettingsPane {
public:
    // `selectedID` names the setup the window shows.
    LayoutsPane(Controller& controller, std::function<QString()> selectedID, QWidget* parent = nullptr);

    void refresh() override;
    void applyLook(const QFont&, const QPalette&) override {}
    void addToFocusOrder(QList<QWidget*>& chain) const override;

protected:
    void leave() override;

private:
    std::function<QString()> m_selectedID;
    QPointer<LayoutManager> m_manager;
};

} // namespace quillamore
