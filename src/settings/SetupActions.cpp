/*
 * Lays out the buttons that save, restore and undo a layout, and passes their clicks to the
 * controller. The constructor creates everything once; refresh then only shows, hides and enables,
 * so it has to run after a change of the controller or of the selected setup. Restoring one app
 * takes a detour through a menu, filled when it is opened.
 */
#include "settings/SetupActions.h"

#include "controller/Controller.h"
#include "kit/ActionButton.h"
#include "kit/ActionRules.h"
#include "kit/ViewParts.h"

#include <QGridLayout>
#include <QMenu>

#include <array>

namespace quillamore {

SetupActions::SetupActions(Controller& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    m_save = fieldButton(tr("Save layout"), QStringLiteral("square.and.arrow.down"), false, this);
    m_save->setObjectName(QStringLiteral("saveLayout"));
    m_restore = fieldButton(tr("Restore layout"), QStringLiteral("arrow.counterclockwise"), true, this);
    m_restore->setObjectName(QStringLiteral("restoreLayout"));
    m_restoreApp = fieldButton(tr("Restore one app"), {}, false, this);
    m_restoreApp->setObjectName(QStringLiteral("restoreOneApp"));
    m_restoreApp->setTrailingSymbol(QStringLiteral("chevron.down"));
    m_undo = fieldButton(tr("Undo Restore"), QStringLiteral("arrow.uturn.backward"), false, this);
    m_undo->setObjectName(QStringLiteral("undoRestore"));
    // the whole layout on the first line, a part of it on the second, in columns as wide as their widest
    // button; lines of their own rather than a flow, so the pane's smallest height is its height
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    // Indexed as line, then place: lines[1][0] is m_restoreApp, at row 1 and column 0 of the grid.
    const std::array<std::array<ActionButton*, 2>, 2> lines = {{{m_save, m_restore}, {m_restoreApp, m_undo}}};
    for (int line = 0; line < 2; ++line) {
        for (int place = 0; place < 2; ++place) {
            ActionButton* button = lines[line][place];
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            grid->addWidget(button, line, place);
        }
    }
    // Column 2 holds no button. It alone stretches, so spare width gathers there and the buttons
    // stay at the left.
    grid->setColumnStretch(2, 1);
    m_appMenu = new QMenu(this);
    m_appMenu->setObjectName(QStringLiteral("restoreOneAppMenu"));

    connect(m_save, &QAbstractButton::clicked, this,
            [this] { m_controller.capture(CapturePurpose::checkpoint()); });
    connect(m_restore, &QAbstractButton::clicked, this, [this] { m_controller.restore(true); });
    connect(m_restoreApp, &QAbstractButton::clicked, this, &SetupActions::showAppMenu);
    connect(m_undo, &QAbstractButton::clicked, this, [this] { m_controller.undoRestore(); });
}

void SetupActions::refresh(const QString& selectedID) {
    const Controller& c = m_controller;
    const std::optional<Profile> current = c.current();
    const bool canUndo = c.undoLayout().has_value();
    // When there is something to undo but no saved layout, the row stays visible and the loop
    // below leaves only m_undo in it.
    setVisible(
        settings::showsSetupActions(selectedID, c.displays(), c.trusted(), current.has_value(), canUndo));
    // Disabling the parent blocks all four buttons without touching their own flags. The
    // setEnabled calls below therefore still count once the parent is enabled again.
    setEnabled(kit::canAct(c.acting(), c.suspended()));
    // without a saved layout the pane offers its first one instead
    for (ActionButton* button : {m_save, m_restore, m_restoreApp})
        button->setVisible(current.has_value());
    m_restoreApp->setEnabled(kit::canRestoreApps(current));
    // always there, so the buttons keep their places when a placement ends
    m_undo->setEnabled(canUndo);
}

void SetupActions::addToFocusOrder(QList<QWidget*>& chain) const {
    // Same order as on screen, line by line. Hidden buttons are included too, as Qt skips them
    // when tabbing.
    chain.append({m_save, m_restore, m_restoreApp, m_undo});
}

void SetupActions::showAppMenu() {
    const kit::AppNameRule names = [this](const QString& id) { return m_controller.applicationName(id); };
    // The saved apps are read at the click, so the menu matches the layout of that moment and not
    // of the last refresh.
    views::popUpAppMenu(*m_appMenu, *m_restoreApp, kit::savedApps(m_controller.current(), names, locale()),
                        [this](const QString& id) { m_controller.restoreApp(id); });
}

namespace settings {

bool showsSetupActions(const QString& selectedID, const QList<Display>& displays, bool trusted, bool saved,
                       bool canUndo) {
    // The button handlers never pass the selected key on, so the row must not appear for a setup
    // that is not connected, even a saved one.
    return trusted && selectedID == Display::key(displays) && (saved || canUndo);
}

} // namespace settings

} // namespace quillamore
