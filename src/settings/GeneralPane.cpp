/*
 * Builds the general settings page and ties its controls to the controller. Clicks go to the
 * controller, and refresh() reads the state back, so the switches show what the controller holds
 * and not merely what was clicked. The constructor creates the widgets but calls neither refresh()
 * nor applyLook(), so a new pane needs both before its states, fonts and colours are right. The
 * lists of titles, details and dividers filled during construction are what applyLook() later
 * walks through.
 */
#include "settings/GeneralPane.h"

#include "controller/Controller.h"
#include "kit/ActionButton.h"
#include "kit/Look.h"
#include "kit/Switch.h"
#include "kit/SymbolLabel.h"
#include "kit/ViewParts.h"
#include "settings/SettingsRules.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace quillamore {

namespace {

// Supplies Text::tr(), whose strings are looked up under the translation context GeneralPane.
// Renaming that context would cut them off from their existing translations.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(GeneralPane)
};

using views::column;
using views::row;
using views::setTextColor;
using views::wrappingLabel;

// A symbol as tall as the text it stands beside.
void setSymbol(SymbolLabel* label, const QFont& font, const QString& name, const QColor& color) {
    label->setSymbol(name, look::symbolSize(font), color);
}

// Where the desktop keeps the programs that start at sign-in.
QUrl autostartFolder() {
    // On Linux the generic configuration folder is normally $XDG_CONFIG_HOME, or ~/.config when
    // that is unset, so this is the folder that holds the program's own autostart entry.
    return QUrl::fromLocalFile(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                   .filePath(QStringLiteral("autostart")));
}

} // namespace

GeneralPane::GeneralPane(Controller& controller, QWidget* parent)
    : SettingsPane(controller, parent) {
    auto* stack = column(this, panes::spacing);

    // a title and its explanation on the left, the control on the right
    const auto option = [&](const QString& title, const QString& detail, QWidget* control) {
        // The layouts are made without a parent and get their owner when they are added to the
        // outer one below.
        auto* layout = row(nullptr, 18);
        auto* text = column(nullptr, 5);
        auto* titleLabel = new QLabel(title, this);
        auto* detailLabel = wrappingLabel(this, detail);
        // Both labels are recorded because applyLook() styles only what is in these lists; a title
        // or detail added past this helper would keep the default font.
        m_optionTitles.append(titleLabel);
        m_optionDetails.append(detailLabel);
        text->addWidget(titleLabel);
        text->addWidget(detailLabel);
        // The text takes the spare width, and the control keeps its own at the right edge.
        layout->addLayout(text, 1);
        layout->addWidget(control, 0, Qt::AlignVCenter);
        stack->addLayout(layout);
    };
    const auto divider = [&] {
        QWidget* made = panes::line(Qt::Horizontal, this);
        // Rows and dividers appear in the order of these calls, so moving a call moves its row on
        // the page.
        m_dividers.append(made);
        stack->addWidget(made);
    };

    // the switch is named as its option
    const QString automaticTitle = Text::tr("Automatic layouts");
    m_automatic = new Switch(automaticTitle, this);
    m_automatic->setObjectName(QStringLiteral("automatic"));
    // Connected to clicked() and not toggled(): setChecked() in refresh() emits only the latter,
    // so showing the controller's state never writes it back.
    connect(m_automatic, &QAbstractButton::clicked, this, [this](bool on) {
        m_controller.setAutomatic(on);
        refresh();
    });
    option(automaticTitle,
           Text::tr("Remember windows before lock or sleep and restore them when your displays are ready."),
           m_automatic);
    divider();

    const QString loginTitle = Text::tr("Open at login");
    m_login = new Switch(loginTitle, this);
    m_login->setObjectName(QStringLiteral("openAtLogin"));
    connect(m_login, &QAbstractButton::clicked, this, [this](bool on) {
        m_controller.setLogin(on);
        // a registration that failed leaves the status as it was, and the switch must show it again
        refresh();
    });
    option(loginTitle, Text::tr("Start Quillamore when you sign in to this computer."), m_login);
    // Sits below the login option without a title of its own; refresh() shows it only for the
    // login states that call for it.
    m_approve = fieldButton(Text::tr("Open autostart folder…"), {}, false, this);
    m_approve->setObjectName(QStringLiteral("approveLoginItems"));
    connect(m_approve, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(autostartFolder()); });
    stack->addWidget(m_approve, 0, Qt::AlignLeft);
    divider();

    // Both faces of this row, the "Allowed" mark and the button, share one holder, so option()
    // places a single control while refresh() swaps what is inside.
    auto* access = new QWidget(this);
    auto* accessLayout = row(access, 0);
    m_allowed = new QWidget(access);
    m_allowed->setObjectName(QStringLiteral("accessAllowed"));
    auto* allowedLayout = row(m_allowed, 5);
    m_allowedSymbol = new SymbolLabel(m_allowed);
    m_allowedText = new QLabel(Text::tr("Allowed"), m_allowed);
    allowedLayout->addWidget(m_allowedSymbol);
    allowedLayout->addWidget(m_allowedText);
    m_allow = fieldButton(Text::tr("Check…"), {}, false, access);
    m_allow->setObjectName(QStringLiteral("allow"));
    m_allow->setAccessibleName(Text::tr("Check window access"));
    // Unlike the switches, this handler does not refresh the pane itself; the row changes at the
    // next refresh().
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_controller.requestAccess(); });
    accessLayout->addWidget(m_allowed);
    accessLayout->addWidget(m_allow);
    option(Text::tr("Window access"),
           Text::tr("Quillamore needs it to read window frames and move windows between displays."), access);
    divider();

    m_quit = fieldButton(tr("Quit"), QStringLiteral("power"), false, this);
    m_quit->setObjectName(QStringLiteral("quit"));
    m_quit->setAccessibleName(tr("Quit Quillamore"));
    // The pane ends nothing itself: it emits quitRequested and leaves the rest to whoever is
    // connected.
    connect(m_quit, &QAbstractButton::clicked, this, &GeneralPane::quitRequested);
    option(tr("Quit Quillamore"),
           tr("Quillamore stops remembering and restoring windows until it starts again."), m_quit);
    divider();

    auto* note = row(nullptr, 6);
    m_lockSymbol = new SymbolLabel(this);
    m_privacyNote =
        wrappingLabel(this, Text::tr("Layouts and window titles are stored locally in your user account."));
    m_privacyNote->setObjectName(QStringLiteral("privacyNote"));
    note->addWidget(m_lockSymbol, 0, Qt::AlignTop);
    note->addWidget(m_privacyNote, 1);
    stack->addLayout(note);

    // Starts without text; refresh() fills it from the controller.
    m_message = wrappingLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    stack->addWidget(m_message);
}

void GeneralPane::refresh() {
    // The const reference lets the compiler check that refreshing only reads from the controller.
    const Controller& c = m_controller;
    m_automatic->setChecked(c.automatic());
    m_login->setChecked(settings::loginSwitchOn(c.loginStatus()));
    m_approve->setVisible(settings::showsLoginApproval(c.loginStatus()));
    // The same answer, once plain and once negated, drives both widgets, so the mark and the
    // button take turns.
    m_allowed->setVisible(c.trusted());
    m_allow->setVisible(!c.trusted());
    m_message->setText(c.message());
    // An empty label would still take up space in the layout, so it is hidden.
    m_message->setVisible(!c.message().isEmpty());
}

void GeneralPane::applyLook(const QFont& base, const QPalette& colours) {
    const QColor secondary = look::secondary(colours);
    // std::as_const keeps the loop from detaching the list, which would copy it if it were shared.
    for (QLabel* label : std::as_const(m_optionTitles))
        label->setFont(panes::headline(base));
    for (QLabel* label : std::as_const(m_optionDetails)) {
        label->setFont(look::font(base, look::TextSize::callout));
        setTextColor(label, secondary);
    }
    for (QLabel* label : {m_privacyNote, m_message}) {
        label->setFont(look::font(base, look::TextSize::caption));
        setTextColor(label, secondary);
    }
    // The symbol takes its size from the note's font, so this must come after the loop that sets
    // that font; run earlier, it would use the previous size. The other symbol is measured by the
    // font of its container, which this method leaves alone.
    setSymbol(m_lockSymbol, m_privacyNote->font(), QStringLiteral("lock"), secondary);
    setSymbol(m_allowedSymbol, m_allowed->font(), QStringLiteral("checkmark.circle.fill"),
              look::accent(colours));
    for (QWidget* divider : std::as_const(m_dividers))
        panes::paintLine(divider, colours);
}

void GeneralPane::addToFocusOrder(QList<QWidget*>& chain) const {
    // Follows the page from top to bottom, so a new control must be added at its place here too.
    // The approval and access buttons are listed even while hidden, as Qt passes over hidden
    // widgets when the focus moves by Tab.
    chain.append({m_automatic, m_login, m_approve, m_allow, m_quit});
}

} // namespace quillamore
