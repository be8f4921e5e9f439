/*
 * Builds the menu panel as one column of sections, fills it from the controller and turns clicks
 * back into controller calls. The fixed widgets are made once by build(); after that each
 * Controller::changed runs refresh(), which sets what is visible and enabled by the rules in
 * menu:: and replaces the display buttons and pin rows when their descriptions differ from the
 * last ones. The view's own state is small: whether a layout is being named, the key of the setup
 * that name belongs to, the pin rows shown and the last height reported. A refresh, a resize or a
 * layout request measures the column at the current width and emits contentHeightChanged when the
 * result is new.
 */
#include "menu/MenuView.h"
#include "kit/ViewParts.h"

#include "controller/Controller.h"
#include "controller/Names.h"
#include "kit/ActionButton.h"
#include "kit/BrandMark.h"
#include "kit/DisplayMap.h"
#include "kit/ElidedLabel.h"
#include "kit/FlatButton.h"
#include "kit/FlowRow.h"
#include "kit/Look.h"
#include "kit/StatusPill.h"
#include "kit/ViewRules.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quillamore {

namespace {

constexpr int padding = 18;
constexpr int rowSpacing = 14;
constexpr int mapHeight = 115;

// The widget takes ownership of `layout`, so callers can pass one made without a parent. The
// spacing given here replaces whatever the layout was created with.
QWidget* container(QWidget* parent, QBoxLayout* layout, int spacing) {
    auto* widget = new QWidget(parent);
    widget->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

using views::column;
using views::retire;
using views::row;
using views::setTextColor;
using views::wrappingLabel;

} // namespace

// The display buttons: as many columns of at least 115 points as fit, filled row by row.
class DisplayButtonGrid final : public QWidget {
public:
    using Select = std::function<void(const QString& displayId)>;

    DisplayButtonGrid(Select select, QWidget* parent)
        : QWidget(parent)
        , m_select(std::move(select)) {
        // The height depends on how many columns fit the width, so the parent layout has to ask
        // heightForWidth() rather than rely on a fixed hint.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Runs on every refresh, so an unchanged list returns early and keeps the existing buttons,
    // along with any keyboard focus or press on them. A change in any id, title or tooltip
    // rebuilds the whole set.
    void setButtons(const QList<menu::DisplayButton>& buttons) {
        if (buttons == m_shown)
            return;
        m_shown = buttons;
        for (FlatButton* button : std::as_const(m_buttons))
            retire(button);
        m_buttons.clear();
        int number = 0;
        for (const menu::DisplayButton& shown : buttons) {
            auto* button = new FlatButton(shown.title, QStringLiteral("display"), this);
            button->setObjectName(QStringLiteral("displayButton%1").arg(++number));
            button->setTextSize(look::TextSize::caption);
            button->setPadding(6, 5);
            button->setToolTip(shown.toolTip);
            button->setAccessibleName(
                MenuView::tr("Move focused window to display %1, %2").arg(number).arg(shown.toolTip));
            // The click handler keeps its own copy of the id: `shown` refers into the caller's
            // list, which refresh() passes as a temporary.
            const QString id = shown.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { m_select(id); });
            // No QLayout manages these buttons, and Qt leaves a child added to an already visible
            // parent hidden until it is shown.
            button->show();
            m_buttons.append(button);
        }
        // A resize event comes only when the grid's size changes, so new buttons at an unchanged
        // width must be placed here. updateGeometry() then tells the parent layout that the number
        // of rows may be different.
        place();
        updateGeometry();
    }
    const QList<FlatButton*>& buttons() const { return m_buttons; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (m_buttons.isEmpty())
            return 0;
        // Division rounded up, so a part-filled last row counts: 5 buttons in 2 columns give (5 +
        // 2 - 1) / 2 = 3 rows, with 2 gaps between them.
        const int rows = int((m_buttons.size() + columns(width) - 1) / columns(width));
        return rows * rowHeight() + (rows - 1) * gap;
    }
    // Asks for room for at most two columns. Two or more buttons give 2 * (115 + 4) = 238, which
    // columns() turns back into 2; no buttons give an empty size.
    QSize sizeHint() const override {
        const int width = int(std::min<qsizetype>(m_buttons.size(), 2)) * (minimumColumn + gap);
        return {width, heightForWidth(width)};
    }
    // At its narrowest the grid is a single column, which is also its tallest form.
    QSize minimumSizeHint() const override { return {minimumColumn, heightForWidth(minimumColumn)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    static constexpr int minimumColumn = 115;
    static constexpr int gap = 4;

    // n columns need n - 1 gaps, so one gap is added to the width before dividing by column plus
    // gap: 234 gives 238 / 119 = 2 columns, 233 gives 1. The lower bound of 1 keeps the callers
    // from dividing by zero while the grid is narrower than one column.
    static int columns(int width) { return std::max(1, (width + gap) / (minimumColumn + gap)); }
    // The first button stands for all of them, which holds while setButtons() gives each the same
    // text size and padding.
    int rowHeight() const { return m_buttons.isEmpty() ? 0 : m_buttons.first()->sizeHint().height(); }

    // Shares the width equally among the columns. At 298 wide there are 2 columns with cells of
    // (298 - 4) / 2 = 147, so button 3 (counting from 0) lands at x = 151 in the second row.
    // Pixels lost to the integer division stay free at the right edge.
    void place() {
        const int count = columns(width());
        const int cell = (width() - (count - 1) * gap) / count;
        for (int i = 0; i < m_buttons.size(); ++i) {
            const int x = (i % count) * (cell + gap);
            const int y = (i / count) * (rowHeight() + gap);
            m_buttons[i]->setGeometry(x, y, cell, rowHeight());
        }
    }

    Select m_select;
    // The descriptions the present buttons were built from; setButtons() compares against them to
    // decide on a rebuild.
    QList<menu::DisplayButton> m_shown;
    QList<FlatButton*> m_buttons;
};

// The controller is held by reference and must outlive the view. The widgets have to exist before
// applyLook() and refresh() touch them, and the setup key is stored first so that the initial
// refresh() does not take the setup for a changed one.
MenuView::MenuView(Controller& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    build();
    m_setupKey = Display::key(m_controller.displays());
    applyLook();
    refresh();
    connect(&m_controller, &Controller::changed, this, &MenuView::refresh);
}

MenuView::~MenuView() = default;

// The rule is read when the application menu opens, so setting it needs no refresh.
void MenuView::setApplicationNames(menu::AppNameRule names) {
    m_appNames = std::move(names);
}

// The order of the calls is the order on screen. Texts and states that depend on the controller
// are left to refresh(), fonts and colours to applyLook().
void MenuView::build() {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(rowSpacing);
    m_column->addWidget(buildHeader());
    m_column->addLayout(buildDisplays());
    m_column->addLayout(buildSetup());
    m_column->addWidget(buildActions());
    m_column->addWidget(buildLayoutSection());
    m_column->addWidget(buildAccess());

    m_statusLine = wrappingLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_column->addWidget(m_statusLine);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    m_column->addWidget(m_divider);

    m_column->addWidget(buildFooter());
}

QWidget* MenuView::buildHeader() {
    // the status goes on a line of its own when it has no room beside the name
    auto* header = new QWidget(this);
    auto* headerRow = new FlowRow(header, 9, 4, 1);
    m_brand = new BrandMark(header);
    m_title = new QLabel(QStringLiteral("Quillamore"), header);
    m_pill = new StatusPill(header);
    headerRow->addWidget(m_brand);
    headerRow->addWidget(m_title);
    headerRow->addWidget(m_pill);
    return header;
}

QLayout* MenuView::buildDisplays() {
    auto* displays = column(nullptr, 7);
    auto* captionRow = row(nullptr, 8);
    m_caption = new ElidedLabel(this);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_identify = new FlatButton(tr("Identify"), {}, this);
    m_identify->setObjectName(QStringLiteral("identify"));
    m_identify->setTextSize(look::TextSize::caption);
    m_identify->setPadding(6, 2);
    m_identify->setAccessibleName(tr("Identify displays"));
    connect(m_identify, &QAbstractButton::clicked, this, &MenuView::identify);
    captionRow->addWidget(m_caption, 1);
    captionRow->addWidget(m_identify);
    displays->addLayout(captionRow);
    m_map = new DisplayMap(this);
    m_map->setFixedHeight(mapHeight);
    // The buttons get their names from the same controller call in refresh(), so the map and the
    // buttons agree on what a display is called. Both also lead to moveFocusedWindow(), and
    // refresh() opens or closes them together.
    m_map->setNameRule([this](const Display& display) { return m_controller.displayName(display); });
    m_map->setOnSelect([this](const QString& id) { m_controller.moveFocusedWindow(id); });
    displays->addWidget(m_map);
    m_displayButtons =
        new DisplayButtonGrid([this](const QString& id) { m_controller.moveFocusedWindow(id); }, this);
    displays->addWidget(m_displayButtons);
    return displays;
}

QLayout* MenuView::buildSetup() {
    auto* setup = column(nullptr, 4);
    m_setupName = new ElidedLabel(this);
    m_setupName->setObjectName(QStringLiteral("setupName"));
    m_savedLine = wrappingLabel(this);
    m_savedLine->setObjectName(QStringLiteral("savedLine"));
    setup->addWidget(m_setupName);
    setup->addWidget(m_savedLine);
    return setup;
}

QWidget* MenuView::buildActions() {
    // saving and restoring the setup's layout, one above the other when they do not fit side by side
    m_actionRow = new QWidget(this);
    auto* actions = new FlowRow(m_actionRow, 8, 8);
    m_saveLayout =
        new ActionButton(tr("Save layout"), QStringLiteral("square.and.arrow.down"), false, m_actionRow);
    m_saveLayout->setObjectName(QStringLiteral("saveLayout"));
    m_restoreLayout =
        new ActionButton(tr("Restore layout"), QStringLiteral("arrow.counterclockwise"), true, m_actionRow);
    m_restoreLayout->setObjectName(QStringLiteral("restoreLayout"));
    actions->addWidget(m_saveLayout);
    actions->addWidget(m_restoreLayout);
    connect(m_saveLayout, &QAbstractButton::clicked, this,
            [this] { m_controller.capture(CapturePurpose::checkpoint()); });
    connect(m_restoreLayout, &QAbstractButton::clicked, this, [this] { m_controller.restore(true); });
    return m_actionRow;
}

QWidget* MenuView::buildLayoutSection() {
    // pinned layouts, naming a new one, restoring one application, undo: one section, disabled as a whole
    auto* sectionLayout = column(nullptr, rowSpacing);
    // Must be assigned before the four builders below run, because each uses m_layoutSection as
    // the parent of its own block.
    m_layoutSection = container(this, sectionLayout, rowSpacing);
    sectionLayout->addWidget(buildPins());
    sectionLayout->addWidget(buildNaming());
    sectionLayout->addWidget(buildSaveAsRow());
    sectionLayout->addWidget(buildUndo());
    return m_layoutSection;
}

QWidget* MenuView::buildPins() {
    m_pinBlock = container(m_layoutSection, column(nullptr, 5), 5);
    m_pinTitle = new QLabel(tr("Pinned layouts"), m_pinBlock);
    m_pinList = new QScrollArea(m_pinBlock);
    m_pinList->setObjectName(QStringLiteral("pinnedLayouts"));
    m_pinList->setAccessibleName(tr("Pinned layouts"));
    m_pinList->setFrameShape(QFrame::NoFrame);
    // The host widget follows the width of the viewport, which lets the expanding pin rows fill
    // it.
    m_pinList->setWidgetResizable(true);
    m_pinList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pinList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list itself is no tab stop; the rows inside it are, and orderFocus() links those.
    m_pinList->setFocusPolicy(Qt::NoFocus);
    m_pinList->viewport()->setAutoFillBackground(false);
    // a slim bar that suits a menu, in a grey that reads on light and dark palettes
    m_pinList->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.55); border-radius: 3px;"
        " min-height: 20px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    m_pinRowsHost = new QWidget();
    // The 2 here is the difference between menu::pinRowPitch (29) and menu::pinRowHeight (27).
    // Change them together, or the list's height will not match whole rows.
    auto* rows = column(m_pinRowsHost, 2);
    // Stays last and takes up spare height, so that the rows stay packed at the top. refreshPins()
    // inserts its rows ahead of it.
    rows->addStretch(1);
    m_pinList->setWidget(m_pinRowsHost);
    m_pinRowsHost->setAutoFillBackground(false); // setWidget turned it on
    m_pinBlock->layout()->addWidget(m_pinTitle);
    m_pinBlock->layout()->addWidget(m_pinList);
    return m_pinBlock;
}

QWidget* MenuView::buildNaming() {
    m_namingBlock = container(m_layoutSection, column(nullptr, 5), 5);
    // the buttons go under the field when the row is too narrow for them beside it
    auto* namingRow = new QWidget(m_namingBlock);
    auto* namingLine = new FlowRow(namingRow, 6, 6, 2);
    m_nameField = new QLineEdit(namingRow);
    m_nameField->setObjectName(QStringLiteral("layoutName"));
    m_nameField->setPlaceholderText(tr("Layout name"));
    m_nameField->setAccessibleName(tr("Layout name"));
    m_nameField->setClearButtonEnabled(false);
    // Lets eventFilter() see Escape before the field does.
    m_nameField->installEventFilter(this);
    m_cancelNaming = new ActionButton(tr("Cancel"), {}, false, namingRow);
    m_cancelNaming->setObjectName(QStringLiteral("cancelNaming"));
    m_pin = new ActionButton(tr("Pin"), QStringLiteral("pin"), true, namingRow);
    m_pin->setObjectName(QStringLiteral("pin"));
    for (ActionButton* button : {m_cancelNaming, m_pin}) {
        button->setVerticalPadding(5);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    namingLine->addWidget(m_nameField);
    namingLine->addWidget(m_cancelNaming);
    namingLine->addWidget(m_pin);
    m_nameError = wrappingLabel(m_namingBlock);
    m_nameError->setObjectName(QStringLiteral("nameError"));
    m_namingBlock->layout()->addWidget(namingRow);
    m_namingBlock->layout()->addWidget(m_nameError);
    // Every edit checks the name again, including the clear() in cancelNaming(). Return and the
    // Pin button share saveNewPin(), which makes its own check because Return also works while the
    // button is disabled.
    connect(m_nameField, &QLineEdit::textChanged, this, &MenuView::refreshNaming);
    connect(m_nameField, &QLineEdit::returnPressed, this, &MenuView::saveNewPin);
    connect(m_cancelNaming, &QAbstractButton::clicked, this, &MenuView::cancelNaming);
    connect(m_pin, &QAbstractButton::clicked, this, &MenuView::saveNewPin);
    return m_namingBlock;
}

QWidget* MenuView::buildSaveAsRow() {
    m_saveAsRow = new QWidget(m_layoutSection);
    auto* saveAsRow = new FlowRow(m_saveAsRow, 8, 2, 1);
    m_saveAs = new FlatButton(tr("Save as Layout…"), QStringLiteral("pin"), m_saveAsRow);
    m_saveAs->setObjectName(QStringLiteral("saveAsLayout"));
    m_restoreApp = new FlatButton(tr("Restore one app"), {}, m_saveAsRow);
    m_restoreApp->setObjectName(QStringLiteral("restoreOneApp"));
    m_restoreApp->setTrailingSymbol(QStringLiteral("chevron.down"));
    // One menu is kept for the life of the view; showAppMenu() supplies its entries at each
    // opening.
    m_appMenu = new QMenu(this);
    m_appMenu->setObjectName(QStringLiteral("restoreOneAppMenu"));
    saveAsRow->addWidget(m_saveAs);
    saveAsRow->addWidget(m_restoreApp);
    connect(m_saveAs, &QAbstractButton::clicked, this, &MenuView::openNaming);
    connect(m_restoreApp, &QAbstractButton::clicked, this, &MenuView::showAppMenu);
    return m_saveAsRow;
}

QWidget* MenuView::buildUndo() {
    m_undoRow = container(m_layoutSection, row(nullptr, 0), 0);
    m_undo = new FlatButton(tr("Undo Restore"), QStringLiteral("arrow.uturn.backward"), m_undoRow);
    m_undo->setObjectName(QStringLiteral("undoRestore"));
    m_undoRow->layout()->addWidget(m_undo);
    // QLayout has no addStretch(), hence the cast, which depends on row() having made a horizontal
    // box. The stretch keeps the button at the left instead of letting it spread over the row.
    static_cast<QHBoxLayout*>(m_undoRow->layout())->addStretch(1);
    connect(m_undo, &QAbstractButton::clicked, this, [this] { m_controller.undoRestore(); });
    return m_undoRow;
}

QWidget* MenuView::buildAccess() {
    // without access: why, and the way to allow it
    m_accessBlock = container(this, column(nullptr, rowSpacing), rowSpacing);
    m_accessText = wrappingLabel(m_accessBlock);
    m_accessText->setText(tr("Quillamore needs window access to remember and move your windows."));
    m_allowAccess =
        new ActionButton(tr("Check window access"), QStringLiteral("hand.raised"), true, m_accessBlock);
    m_allowAccess->setObjectName(QStringLiteral("allowAccess"));
    connect(m_allowAccess, &QAbstractButton::clicked, this, [this] { m_controller.requestAccess(); });
    m_accessBlock->layout()->addWidget(m_accessText);
    m_accessBlock->layout()->addWidget(m_allowAccess);
    return m_accessBlock;
}

QWidget* MenuView::buildFooter() {
    // footer
    auto* footer = new QWidget(this);
    auto* footerRow = new FlowRow(footer, 2, 2, 2);
    m_settings = new FlatButton(tr("Settings…"), QStringLiteral("gearshape"), footer);
    m_settings->setObjectName(QStringLiteral("settings"));
    m_layouts = new FlatButton(tr("Layouts…"), QStringLiteral("rectangle.3.group"), footer);
    m_layouts->setObjectName(QStringLiteral("layouts"));
    m_layouts->setAccessibleName(tr("Manage layouts"));
    // Created without a symbol to match the state: refresh() sets the symbol, tooltip and
    // accessible name each time, since they depend on whether automation is on.
    m_pause = new FlatButton({}, QStringLiteral("pause.circle"), footer);
    m_pause->setObjectName(QStringLiteral("pause"));
    m_quit = new FlatButton({}, QStringLiteral("power"), footer);
    m_quit->setObjectName(QStringLiteral("quit"));
    m_quit->setToolTip(tr("Quit Quillamore"));
    m_quit->setAccessibleName(tr("Quit Quillamore"));
    for (FlatButton* button : {m_settings, m_layouts, m_pause, m_quit}) {
        button->setTone(FlatButton::Tone::secondary, FlatButton::Tone::secondary);
        button->setPadding(6, 4);
        footerRow->addWidget(button);
    }
    connect(m_settings, &QAbstractButton::clicked, this,
            [this] { emit settingsRequested(m_controller.settingsPane()); });
    connect(m_layouts, &QAbstractButton::clicked, this, [this] {
        // The controller is told the pane before the signal goes out, so a directly connected
        // receiver runs after that call.
        m_controller.setSettingsPane(Pane::layouts);
        emit settingsRequested(Pane::layouts);
    });
    // Reads the state at the moment of the click, so the button reverses whatever holds then and
    // not what held when it was wired.
    connect(m_pause, &QAbstractButton::clicked, this,
            [this] { m_controller.setAutomatic(!m_controller.automatic()); });
    connect(m_quit, &QAbstractButton::clicked, this, &MenuView::quitRequested);
    return footer;
}

// Everything is derived from the view's own font and palette, not from what the labels have now,
// so repeated runs do not add up. Called once during construction and again by changeEvent().
void MenuView::applyLook() {
    const QFont base = font();
    const QColor secondary = look::secondary(palette());
    m_title->setFont(look::font(base, look::TextSize::title, QFont::DemiBold));
    m_setupName->setFont(look::font(base, look::TextSize::title, QFont::DemiBold));
    // The cast gives the list a single element type, as m_caption is declared with a class of its
    // own.
    for (QLabel* label : {static_cast<QLabel*>(m_caption), m_savedLine, m_nameError, m_statusLine}) {
        label->setFont(look::font(base, look::TextSize::caption));
        setTextColor(label, secondary);
    }
    m_pinTitle->setFont(look::font(base, look::TextSize::caption, QFont::DemiBold));
    setTextColor(m_pinTitle, secondary);
    m_accessText->setFont(look::font(base, look::TextSize::callout));
    setTextColor(m_accessText, secondary);
    // the naming field and its buttons share one height
    m_nameField->setMinimumHeight(0);
    m_nameField->setMaximumHeight(QWIDGETSIZE_MAX);
    // The taller wish wins: with hints of 22 and 28, all three widgets become 28 high. The field's
    // limits are lifted just before because setFixedHeight() in an earlier run set both, and a
    // smaller font must be able to shrink it.
    const int fieldHeight = std::max(m_nameField->sizeHint().height(), m_pin->sizeHint().height());
    for (QWidget* widget : {static_cast<QWidget*>(m_nameField), static_cast<QWidget*>(m_cancelNaming),
                            static_cast<QWidget*>(m_pin)})
        widget->setFixedHeight(fieldHeight);
    views::paintDivider(m_divider, palette());
}

// Reads the state once at the top and pushes it into every section. The rebuilding of buttons and
// rows has to come before orderFocus(), and the changes of text and visibility before
// reportHeight(), since those two work on the result.
void MenuView::refresh() {
    const Controller& c = m_controller;
    const std::optional<Profile> current = c.current();
    const bool trusted = c.trusted();
    // Access is not part of this flag because the parts it controls are hidden without access. The
    // map and display buttons stay visible in that case, so canPlace() has to take `trusted` into
    // account.
    const bool act = menu::canAct(c.acting(), c.suspended());
    const bool place = menu::canPlace(trusted, c.suspended(), c.acting(), c.focusedWindow().has_value());

    // a name typed for one setup does not belong to the next
    const QString key = Display::key(c.displays());
    // The new key is stored before naming is cancelled, and this happens early in the refresh so
    // that the sections below are filled with the field already closed.
    if (key != m_setupKey) {
        m_setupKey = key;
        cancelNaming();
    }

    m_pill->setState(c.status(), kit::statusIsGood(trusted, c.automatic(), c.storeError().has_value()));

    const std::optional<FocusedWindow>& focused = c.focusedWindow();
    m_caption->setText(
        menu::caption(focused ? std::optional<QString>(focused->appName) : std::nullopt, trusted));
    m_map->setContent(c.displays(), menu::projectedWindows(current, c.displays()));
    m_map->setCanSelect(place);
    m_displayButtons->setButtons(
        menu::displayButtons(c.displays(), [this](const Display& d) { return m_controller.displayName(d); }));
    m_displayButtons->setEnabled(place);

    m_setupName->setText(c.setupName());
    m_savedLine->setText(kit::savedLine(current, locale()));

    // Either the two layout parts or the access block is visible, never both, as all three follow
    // `trusted`.
    m_actionRow->setVisible(trusted);
    m_actionRow->setEnabled(act);
    // A further condition on one button inside the row. Qt keeps a child disabled while its parent
    // is, so this cannot enable the button when the row as a whole is off.
    m_restoreLayout->setEnabled(current.has_value());
    m_layoutSection->setVisible(trusted);
    m_layoutSection->setEnabled(act);
    m_accessBlock->setVisible(!trusted);

    refreshPins(current);
    // Needed even when nobody is typing: the verdict on a draft also depends on the current
    // profile, which may have changed under it.
    refreshNaming();
    m_restoreApp->setEnabled(menu::canRestoreApps(current));
    m_undoRow->setVisible(c.undoLayout().has_value());

    const std::optional<QString> status = menu::statusLine(c.storeError(), c.message());
    m_statusLine->setText(status.value_or(QString()));
    // An empty label would still take a line and the column's spacing, so it is hidden as well as
    // emptied.
    m_statusLine->setVisible(status.has_value());

    const bool automatic = c.automatic();
    m_pause->setSymbol(automatic ? QStringLiteral("pause.circle") : QStringLiteral("play.circle"));
    m_pause->setToolTip(menu::pauseToolTip(automatic));
    m_pause->setAccessibleName(menu::pauseToolTip(automatic));

    orderFocus();
    reportHeight();
}

void MenuView::refreshPins(const std::optional<Profile>& current) {
    const QList<menu::PinRow> rows = menu::pinRows(current);
    // Has to come before the early return. On the first run without pins the new list equals the
    // empty m_pinRows, and the block would otherwise stay visible with nothing but its title.
    m_pinBlock->setVisible(!rows.isEmpty());
    if (rows == m_pinRows)
        return;
    m_pinRows = rows;
    // findChildren() returns a list of its own, so retiring a button cannot disturb the loop.
    for (QAbstractButton* old :
         m_pinRowsHost->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        retire(old);
    // Rows go in from index 0 in list order, which leaves the stretch from buildPins() behind the
    // new ones. The layout shows them itself, so no show() is needed as in the display grid.
    auto* layout = static_cast<QVBoxLayout*>(m_pinRowsHost->layout());
    int at = 0;
    for (const menu::PinRow& pin : rows) {
        auto* button = new FlatButton(pin.name, QStringLiteral("pin"), m_pinRowsHost);
        button->setObjectName(QStringLiteral("pinRow"));
        button->setTrailingSymbol(QStringLiteral("arrow.up.left"));
        button->setTone(FlatButton::Tone::primary, FlatButton::Tone::secondary);
        button->setPadding(7, 0);
        button->setFixedHeight(menu::pinRowHeight);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setToolTip(pin.toolTip);
        button->setAccessibleDescription(pin.toolTip);
        button->setEnabled(pin.enabled);
        const QUuid id = pin.id;
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { m_controller.restorePin(id, std::nullopt); });
        layout->insertWidget(at++, button);
    }
    m_pinList->setFixedHeight(menu::pinListHeight(rows.size()));
}

void MenuView::refreshNaming() {
    // The naming block and the row with the button that opens it take turns: exactly one of them
    // is set visible.
    m_namingBlock->setVisible(m_namingPin);
    m_saveAsRow->setVisible(!m_namingPin);
    const std::optional<Profile> current = m_controller.current();
    const QString draft = m_nameField->text();
    // Two rules are asked about the same draft. The first decides whether the name can be used,
    // the second what is said about it, so an untouched empty field can leave the button off
    // without showing an error.
    m_pin->setEnabled(!menu::pinNameError(draft, current));
    const std::optional<QString> shown = menu::shownPinNameError(draft, current);
    m_nameError->setText(shown.value_or(QString()));
    m_nameError->setVisible(shown.has_value());
}

void MenuView::orderFocus() {
    QList<QWidget*> chain;
    chain.append(m_identify);
    QList<QWidget*> badges;
    // The badges are looked up by name, counting from 1 until one is missing. A gap in the
    // numbering would leave the later badges out of the chain.
    for (int n = 1;; ++n) {
        auto* badge = m_map->findChild<QWidget*>(QStringLiteral("displayBadge%1").arg(n));
        if (!badge)
            break;
        chain.append(badge);
    }
    for (FlatButton* button : m_displayButtons->buttons())
        chain.append(button);
    chain.append({m_saveLayout, m_restoreLayout});
    for (QAbstractButton* pin : m_pinRowsHost->findChildren<QAbstractButton*>(QStringLiteral("pinRow")))
        chain.append(pin);
    chain.append({m_nameField, m_cancelNaming, m_pin, m_saveAs, m_restoreApp, m_undo, m_allowAccess,
                  m_settings, m_layouts, m_pause, m_quit});
    // Links neighbours pair by pair: a, b, c becomes a to b, then b to c. Hidden and disabled
    // widgets can stay in the chain, because Qt passes over them when Tab is pressed.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

int MenuView::heightForWidth(int width) const {
    return m_column->totalHeightForWidth(width);
}

// Of the 334, the padding of 18 on each side leaves 298 for the sections, enough for two columns
// of display buttons.
QSize MenuView::sizeHint() const {
    constexpr int width = 334; // the panel's 350 less its margins
    return {width, heightForWidth(width)};
}

QSize MenuView::minimumSizeHint() const {
    return {m_column->totalMinimumSize().width(), contentHeight()};
}

int MenuView::contentHeight() const {
    return heightForWidth(width());
}

// The height is stored before the signal, so if a receiver resizes the view and resizeEvent()
// comes back here, an equal height ends the round. The starting value of -1 makes the first call
// emit, but that happens inside the constructor, before an owner can connect: an owner has to read
// contentHeight() for the initial height.
void MenuView::reportHeight() {
    const int height = contentHeight();
    if (height == m_reportedHeight)
        return;
    m_reportedHeight = height;
    emit contentHeightChanged(height);
}

bool MenuView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // the layout has taken in what changed: the content may want another height
    if (event->type() == QEvent::LayoutRequest)
        reportHeight();
    return handled;
}

// Swallowing Escape here keeps it from travelling up to keyPressEvent(), which would close the
// whole menu. The first Escape therefore ends the naming and a second one closes the menu.
bool MenuView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_nameField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelNaming();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// applyLook() changes the fonts and colours of child widgets and not of the view itself, so it
// does not set off this handler again.
void MenuView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyLook();
    QWidget::changeEvent(event);
}

void MenuView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Another width can wrap texts and button rows differently, which changes the height the content
// wants.
void MenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportHeight();
}

// Showing the field hides the button that was just clicked, and Qt moves the focus on when a
// focused widget is hidden. Setting the focus last makes sure it ends up in the field.
void MenuView::openNaming() {
    m_namingPin = true;
    refreshNaming();
    m_nameField->setFocus(Qt::OtherFocusReason);
}

// Does nothing unless the field is open and the name is valid, since Return arrives here whatever
// the state of the Pin button. The draft is a copy, so it survives if the capture leads to a
// refresh that clears the field.
void MenuView::saveNewPin() {
    const QString draft = m_nameField->text();
    if (!m_namingPin || menu::pinNameError(draft, m_controller.current()))
        return;
    m_controller.capture(CapturePurpose::newPin(names::trimmed(draft)));
    cancelNaming();
}

void MenuView::cancelNaming() {
    // Read before anything is hidden, because hiding the block moves the focus away. With no
    // focused widget at all the answer is false.
    const bool hadFocus = m_namingBlock->isAncestorOf(QApplication::focusWidget());
    // Reset before clear(), whose textChanged already runs refreshNaming(). The explicit call
    // after it is for a field that was empty, where clear() emits nothing.
    m_namingPin = false;
    m_nameField->clear();
    refreshNaming();
    // the keyboard goes on from the button that opened the field
    if (hadFocus)
        m_saveAs->setFocus(Qt::OtherFocusReason);
}

// The list of applications is worked out at each click, so it matches the current layout and the
// naming rule of that moment.
void MenuView::showAppMenu() {
    views::popUpAppMenu(*m_appMenu, *m_restoreApp,
                        menu::savedApps(m_controller.current(), m_appNames, locale()),
                        [this](const QString& id) { m_controller.restoreApp(id); });
}

void MenuView::identify() {
    m_controller.identify();
}

} // namespace quillamore
