/*
 * Holds one LayoutManager at a time, built by refresh for the setup the callback names and given
 * up by leave. A refresh for the same setup keeps the existing manager, and with it what the user
 * picked.
 */
#include "settings/LayoutsPane.h"

#include "kit/ViewParts.h"
#include "settings/LayoutManager.h"

#include <QVBoxLayout>

namespace quillamore {

LayoutsPane::LayoutsPane(Controller& controller, std::function<QString()> selectedID, QWidget* parent)
    : SettingsPane(controller, parent)
    , m_selectedID(std::move(selectedID)) {
    views::column(this, 0);
}

void LayoutsPane::refresh() {
    const QString id = m_selectedID();
    if (LayoutManager* shown = m_manager.data()) {
        if (shown->setup() == id)
            return;
        views::retire(shown);
    }
    m_manager = new LayoutManager(m_controller, id, this);
    m_manager->setObjectName(QStringLiteral("layoutManager"));
    layout()->addWidget(m_manager);
    m_manager->show();
}

void LayoutsPane::leave() {
    if (m_manager)
        views::retire(m_manager);
    m_manager = nullptr;
}

void LayoutsPane::addToFocusOrder(QList<QWidget*>& chain) const {
    if (!m_manager)
        return;
    // the manager's controls together, in the order it gave them
    QWidget* start = chain.constFirst();
    // The focus chain is a ring, so returning to the start ends the walk. The list passed in must
    // already hold a widget to start from.
    for (QWidget* next = start->nextInFocusChain(); next != start; next = next->nextInFocusChain())
        if (m_manager->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus))
            chain.append(next);
}

} // namespace quillamore
