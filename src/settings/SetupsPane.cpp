/*
 * Builds the pane's widgets once and then keeps them in step with the controller. refresh() asks
 * m_selectedID() which setup is shown, looks up its stored profile, and from those two decides
 * texts, visibility and enabled states; it must run after construction, since the constructor
 * settles none of these. Display rows are the exception to building once: refreshRows() makes them
 * anew when the displays or their order change, so pointers to them last only until then. Edits go
 * the other way, through the controller, and the stored result is read back. applyLook() sets
 * fonts, colours and matching heights apart from the data.
 */
#include "settings/SetupsPane.h"

#include "controller/Controller.h"
#include "kit/ActionButton.h"
#include "kit/Colors.h"
#include "kit/DisplayMap.h"
#include "kit/Look.h"
#include "kit/ViewParts.h"
#include "settings/DisplayNameRow.h"
#include "settings/SettingsRules.h"
#include "settings/SetupActions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillamore {

namespace {

// SetupsPane declares no Q_OBJECT, so its inherited tr() would look under another class's name.
// This struct gives the strings here the translation context "SetupsPane".
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SetupsPane)
};

constexpr int mapHeight = 130;

using views::column;
using views::retire;
using views::row;
using views::setTextColor;
using views::wrappingLabel;

// The box the display rows sit in.
class RowsBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The fill is the palette's text colour at 5.5% opacity, which darkens a light window a little
    // and lightens a dark one. The palette is read on each paint, so a change of theme needs no
    // stored colour to be updated.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.055));
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
    }
};

} // namespace

SetupsPane::SetupsPane(Controller& controller, std::function<QString()> selectedID, QWidget* parent)
    : SettingsPane(controller, parent)
    , m_selectedID(std::move(selectedID)) {
    auto* stack = column(this, panes::spacing);

    m_map = new DisplayMap(this);
    m_map->setFixedHeight(mapHeight);
    stack->addWidget(m_map);

    m_renameRow = new QWidget(this);
    auto* renameLayout = row(m_renameRow, 8);
    m_nameField = new QLineEdit(m_renameRow);
    m_nameField->setObjectName(QStringLiteral("setupName"));
    m_nameField->setPlaceholderText(Text::tr("Setup name, e.g. Home"));
    m_nameField->setAccessibleName(Text::tr("Setup name"));
    m_rename = fieldButton(Text::tr("Rename"), {}, false, m_renameRow);
    m_rename->setObjectName(QStringLiteral("rename"));
    m_rename->setAccessibleName(Text::tr("Rename setup"));
    renameLayout->addWidget(m_nameField, 1);
    renameLayout->addWidget(m_rename);
    // Runs for typing and for setText() alike, but Qt emits textChanged only when the text really
    // differs. Code that may change the stored name while the text stays the same therefore sets
    // the button's state itself, as refresh() and applyName() do.
    connect(m_nameField, &QLineEdit::textChanged, this, [this] {
        m_rename->setEnabled(settings::canRename(m_nameField->text(),
                                                 settings::profile(m_selectedID(), m_controller.profiles())));
    });
    connect(m_nameField, &QLineEdit::returnPressed, this, &SetupsPane::applyName);
    connect(m_rename, &QAbstractButton::clicked, this, &SetupsPane::applyName);
    stack->addWidget(m_renameRow);

    // This layout has no parent until addLayout() below hands it to the stack, so the label and
    // the button are given the pane as parent directly.
    auto* namesHeader = row(nullptr, 8);
    m_namesTitle = new QLabel(Text::tr("Display names"), this);
    m_identify = fieldButton(Text::tr("Identify displays"), {}, false, this);
    m_identify->setObjectName(QStringLiteral("identify"));
    connect(m_identify, &QAbstractButton::clicked, this, [this] { m_controller.identify(); });
    namesHeader->addWidget(m_namesTitle, 1);
    namesHeader->addWidget(m_identify);
    stack->addLayout(namesHeader);

    m_rowsBox = new RowsBox(this);
    // refreshRows() takes this layout back from the box and casts it to QVBoxLayout, so the box
    // must have its column before the first refresh.
    column(m_rowsBox, 0);
    stack->addWidget(m_rowsBox);

    // This button, the access button and the saved line share one place in the pane; refresh()
    // shows one of them. No profile with window access gives this button, no profile without
    // access gives the access button, and a stored profile gives the saved line.
    m_saveFirst =
        fieldButton(Text::tr("Save first layout"), QStringLiteral("square.and.arrow.down"), true, this);
    m_saveFirst->setObjectName(QStringLiteral("saveFirstLayout"));
    connect(m_saveFirst, &QAbstractButton::clicked, this,
            [this] { m_controller.capture(CapturePurpose::checkpoint()); });
    stack->addWidget(m_saveFirst, 0, Qt::AlignLeft);
    m_allowAccess = fieldButton(Text::tr("Check window access…"), QStringLiteral("hand.raised"), true, this);
    m_allowAccess->setObjectName(QStringLiteral("allowAccess"));
    connect(m_allowAccess, &QAbstractButton::clicked, this, [this] { m_controller.requestAccess(); });
    stack->addWidget(m_allowAccess, 0, Qt::AlignLeft);
    m_savedLine = wrappingLabel(this);
    m_savedLine->setObjectName(QStringLiteral("savedLine"));
    stack->addWidget(m_savedLine);
    m_actions = new SetupActions(m_controller, this);
    m_actions->setObjectName(QStringLiteral("setupActions"));
    stack->addWidget(m_actions);

    m_manage = fieldButton(Text::tr("Manage layouts…"), QStringLiteral("rectangle.3.group"), false, this);
    m_manage->setObjectName(QStringLiteral("manageLayouts"));
    connect(m_manage, &QAbstractButton::clicked, this,
            [this] { m_controller.setSettingsPane(Pane::layouts); });
    stack->addWidget(m_manage, 0, Qt::AlignLeft);
}

// Safe to repeat while the user types: the name field is rewritten only when the setup changes.
// m_nameFor starts as nullopt, which differs even from an empty ID, so the first call fills the
// field in every case.
void SetupsPane::refresh() {
    const Controller& c = m_controller;
    const QString id = m_selectedID();
    const std::optional<Profile> chosen = settings::profile(id, c.profiles());

    // the field starts from the stored name of each setup chosen, and keeps what is typed otherwise
    if (m_nameFor != id) {
        m_nameFor = id;
        m_nameField->setText(chosen ? chosen->name : QString());
    }

    const QList<Display> screens = settings::screens(id, c.profiles(), c.displays());
    m_map->setContent(screens, chosen ? chosen->layout.windows : QList<SavedWindow>{});
    // the badges name the displays as the user does, and read the names again
    m_map->setNameRule([this](const Display& display) { return m_controller.displayName(display); });

    m_renameRow->setVisible(chosen.has_value());
    // Needed besides the textChanged handler: if the stored name changed while the field kept its
    // text, no signal came, yet the comparison behind the button may have a new answer.
    m_rename->setEnabled(settings::canRename(m_nameField->text(), chosen));
    m_identify->setEnabled(settings::canIdentify(id, c.displays(), c.suspended()));
    refreshRows(Display::ordered(screens));

    m_saveFirst->setVisible(!chosen && c.trusted());
    m_saveFirst->setEnabled(settings::canSaveFirstLayout(c.acting()));
    m_allowAccess->setVisible(!chosen && !c.trusted());
    m_savedLine->setVisible(chosen.has_value());
    m_savedLine->setText(chosen ? settings::savedWindowsLine(*chosen, locale()) : QString());
    m_manage->setVisible(settings::showsManageLayouts(chosen));
    m_actions->refresh(id);
}

// Updates the existing rows in place when the same display IDs come in the same order, so the
// field being edited keeps its widget and the keyboard. Rows A, B with new data A, B are updated;
// B, A or A, B, C rebuilds them all.
void SetupsPane::refreshRows(const QList<Display>& ordered) {
    bool same = ordered.size() == m_rows.size();
    // Testing `same` first also guards the index: with two rows and three displays it is already
    // false, so m_rows[2] is not read.
    for (qsizetype i = 0; same && i < ordered.size(); ++i)
        same = m_rows[i]->display().id == ordered[i].id;
    if (same) {
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            m_rows[i]->setDisplay(ordered[i]);
            m_rows[i]->refresh();
        }
        return;
    }

    for (DisplayNameRow* old : std::as_const(m_rows))
        retire(old);
    // Each divider sits in an indenting widget of its own, so the parent is deleted and takes the
    // divider with it. Deleting only the divider would leave an empty strip behind.
    for (QWidget* old : std::as_const(m_rowDividers))
        old->parentWidget()->deleteLater();
    m_rows.clear();
    m_rowDividers.clear();
    auto* layout = static_cast<QVBoxLayout*>(m_rowsBox->layout());
    // takeAt() passes the layout item to the caller, who must delete it. That frees the item but
    // not its widget, which was dealt with above; without this loop the old widgets could still
    // take up room beside the new rows.
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    // Counts the rows already made. With two displays, the first finds 0, gets no divider and
    // becomes displayNameRow1; the second finds 1, gets a divider above it and becomes
    // displayNameRow2.
    int number = 0;
    for (const Display& display : ordered) {
        if (number > 0) {
            // indented from the leading edge, between rows only
            auto* indent = new QWidget(m_rowsBox);
            auto* indentLayout = row(indent, 0);
            indentLayout->setContentsMargins(10, 0, 0, 0);
            QWidget* divider = panes::line(Qt::Horizontal, indent);
            // Painted here as well because applyLook() reaches only the dividers that exist when
            // it runs, and these may be made later.
            panes::paintLine(divider, palette());
            indentLayout->addWidget(divider);
            m_rowDividers.append(divider);
            layout->addWidget(indent);
            indent->show();
        }
        auto* made = new DisplayNameRow(m_controller, display, ++number, m_rowsBox);
        made->setObjectName(QStringLiteral("displayNameRow%1").arg(number));
        m_rows.append(made);
        layout->addWidget(made);
        // counted at once in the height the window takes, also in a pane on screen, where a new child
        // would only be shown on the next pass of the event loop
        made->show();
    }
    m_rowsBox->setVisible(!ordered.isEmpty());
}

void SetupsPane::applyLook(const QFont& base, const QPalette& colours) {
    m_namesTitle->setFont(panes::headline(base));
    m_savedLine->setFont(look::font(base, look::TextSize::caption));
    setTextColor(m_savedLine, look::secondary(colours));
    for (QWidget* divider : std::as_const(m_rowDividers))
        panes::paintLine(divider, colours);
    // the setup name field and its button share one height
    m_nameField->setMinimumHeight(0);
    m_nameField->setMaximumHeight(QWIDGETSIZE_MAX);
    m_rename->setMinimumHeight(0);
    m_rename->setMaximumHeight(QWIDGETSIZE_MAX);
    // setFixedHeight() in an earlier call pinned both limits, so they are released above before
    // measuring for the new font. With hints of 28 and 32, both widgets become 32 high.
    const int fieldHeight = std::max(m_nameField->sizeHint().height(), m_rename->sizeHint().height());
    m_nameField->setFixedHeight(fieldHeight);
    m_rename->setFixedHeight(fieldHeight);
}

// Follows the pane from top to bottom. Hidden and disabled widgets are included, since Qt passes
// over them when Tab is pressed. The row widgets in the chain are replaced when refreshRows()
// rebuilds, so the order has to be asked for again after that.
void SetupsPane::addToFocusOrder(QList<QWidget*>& chain) const {
    chain.append({m_nameField, m_rename, m_identify});
    for (DisplayNameRow* displayRow : std::as_const(m_rows))
        chain.append({displayRow->field(), displayRow->saveButton()});
    chain.append({m_saveFirst, m_allowAccess});
    m_actions->addToFocusOrder(chain);
    chain.append(m_manage);
}

// The ID is read once, so the rename and the lookup after it concern the same setup. m_nameFor
// stays as it is, because the setup has not changed; the field must therefore be given the stored
// name here, as refresh() would leave it alone.
void SetupsPane::applyName() {
    const QString id = m_selectedID();
    m_controller.rename(id, m_nameField->text());
    // the stored name is trimmed and cut, and may differ from what was typed
    const std::optional<Profile> renamed = settings::profile(id, m_controller.profiles());
    m_nameField->setText(renamed ? renamed->name : QString());
    m_rename->setEnabled(settings::canRename(m_nameField->text(), renamed));
}

} // namespace quillamore
