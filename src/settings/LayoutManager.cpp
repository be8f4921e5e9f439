/*
 * Lists the pinned layouts of one setup and lets the user select, restore, edit or delete them and
 * drop single windows from the active one. A controller change, a row click and the fold toggle
 * all end in refresh, which works out the active pin and hands it to refreshPins and
 * refreshWindows. These compare the wanted rows with those last built and rebuild only on a
 * difference, carrying keyboard focus over. Changes go to the controller, whose changed signal
 * brings the result back. The editor sheet and the confirmation open without blocking, at most one
 * of each, and answer through signals.
 */
#include "settings/LayoutManager.h"

#include "controller/Controller.h"
#include "kit/ActionButton.h"
#include "kit/Colors.h"
#include "kit/DisplayMap.h"
#include "kit/ElidedLabel.h"
#include "kit/FlatButton.h"
#include "kit/Icons.h"
#include "kit/Look.h"
#include "kit/ViewParts.h"
#include "model/ShownDisplay.h"
#include "settings/LayoutEditor.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace quillamore {

namespace {

constexpr int stackSpacing = 14;
constexpr int mapHeight = 116;
constexpr int rowPadX = 9;
constexpr int rowPadY = 7;
constexpr int rowGap = 8;
constexpr double rowRadius = 6;
constexpr double activeFill = 0.12;

using views::column;
using views::retire;
using views::row;
using views::setTextColor;

QLabel* namedLabel(const QString& name, QWidget* parent) {
    QLabel* label = views::wrappingLabel(parent);
    label->setObjectName(name);
    return label;
}

// Qt draws a push button's title in ButtonText, so that role alone is replaced. The red is derived
// from the palette passed in, while the other roles stay the button's own.
void lookDestructive(QPushButton* button, const QPalette& from) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, look::destructive(from));
    button->setPalette(palette);
}

// A plain button drawn in red: its title and its tint.
void lookDestructive(ActionButton* button, const QPalette& from) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::WindowText, look::destructive(from));
    button->setPalette(palette);
}

// The "Saved windows" toggle: a chevron that points down while the group is open, and the title.
class Disclosure final : public MenuButton {
public:
    Disclosure(const QString& title, QWidget* parent)
        : MenuButton(parent)
        , m_title(title) {
        setCheckable(true);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int symbol = look::symbolSize(font());
        // The terms mirror paintEvent: 4 before the chevron, 6 between it and the title, 6 after.
        // With a symbol of 14, a title 80 wide and a line height of 17, that makes 4 + 14 + 6 + 80
        // + 6 = 110 by 17 + 6 = 23.
        return {4 + symbol + 6 + metrics.horizontalAdvance(m_title) + 6,
                std::max(symbol, metrics.height()) + 6};
    }
    // The title is drawn without eliding, so the button must not shrink below its hint.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        beginPaint(painter);
        // The half-pixel inset puts an outline one pixel wide on pixel centres, inside the
        // widget's edge instead of half cut off by it.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isEnabled() && (isDown() || underMouse())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(palette().color(QPalette::WindowText), isDown() ? 0.14 : 0.08));
            painter.drawRoundedRect(shape, 5, 5);
        }
        paintFocusRing(painter, shape, 5);
        const int symbol = look::symbolSize(font());
        QPixmap chevron = symbolPixmap(QStringLiteral("chevron.down"), symbol, look::secondary(palette()));
        // The symbol is drawn pointing down, the open state. Qt counts positive angles clockwise,
        // so -90 turns it to point right while the group is folded.
        if (!isChecked())
            chevron = chevron.transformed(QTransform().rotate(-90));
        chevron.setDevicePixelRatio(devicePixelRatioF());
        painter.drawPixmap(QRect(4, (height() - symbol) / 2, symbol, symbol), chevron);
        painter.setPen(ink(palette().color(QPalette::WindowText)));
        painter.setFont(font());
        painter.drawText(rect().adjusted(4 + symbol + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
};

} // namespace

// ---- LayoutPinRow

LayoutPinRow::LayoutPinRow(const QUuid& id, const QString& name, const QString& count, QWidget* parent)
    : MenuButton(parent)
    , m_id(id)
    , m_name(name)
    , m_count(count) {
    setCheckable(true);
    setAccessibleName(name);
    setAccessibleDescription(count);
    setToolTip(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Clicking a checkable button toggles it before clicked is emitted, so a click on the active row
// unchecks it. The refresh that follows calls this with true, which finds it unchecked and
// restores the mark. setChecked doesn't emit clicked, so this can't loop back into select.
void LayoutPinRow::setActive(bool active) {
    if (active == isChecked())
        return;
    setChecked(active);
    updateGeometry();
    update();
}

QFont LayoutPinRow::nameFont() const {
    return look::font(font(), look::TextSize::body, isChecked() ? QFont::DemiBold : QFont::Normal);
}

QFont LayoutPinRow::countFont() const {
    return look::font(font(), look::TextSize::caption);
}

QSize LayoutPinRow::sizeHint() const {
    // measured in semibold either way, so a row keeps its size when it becomes active
    const QFontMetrics name(look::font(font(), look::TextSize::body, QFont::DemiBold));
    const QFontMetrics count(countFont());
    const int symbol = look::symbolSize(font());
    // With a symbol of 14, a name 100 wide and a count 60 wide: 18 + 14 + 8 + 100 + 2 + 8 + 60 + 2
    // = 212. A name line of 17 gives a height of 17 + 14 = 31. The spare 2 after each text leaves
    // room for rounding, and paintEvent must use the same terms.
    return {2 * rowPadX + symbol + rowGap + name.horizontalAdvance(m_name) + 2 + rowGap +
                count.horizontalAdvance(m_count) + 2,
            std::max(name.height(), symbol) + 2 * rowPadY};
}

QSize LayoutPinRow::minimumSizeHint() const {
    // the name may be cut down to a few characters; the count stays whole
    const QFontMetrics name(look::font(font(), look::TextSize::body, QFont::DemiBold));
    const QSize full = sizeHint();
    // Swaps the width of the whole name for that of a stub and keeps the rest. In the example of
    // 212 with a name of 100, a stub of 20 gives 132.
    return {full.width() - name.horizontalAdvance(m_name) + name.horizontalAdvance(QStringLiteral("M…")),
            full.height()};
}

void LayoutPinRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    // The active fill wins over hover and press, so an active row looks the same under the
    // pointer.
    if (isChecked()) {
        painter.setBrush(withAlpha(look::accent(palette()), activeFill));
        painter.drawRoundedRect(shape, rowRadius, rowRadius);
    } else if (isEnabled() && (isDown() || underMouse())) {
        painter.setBrush(withAlpha(palette().color(QPalette::WindowText), isDown() ? 0.1 : 0.06));
        painter.drawRoundedRect(shape, rowRadius, rowRadius);
    }
    paintFocusRing(painter, shape, rowRadius);

    const QColor secondary = ink(look::secondary(palette()));
    const int symbol = look::symbolSize(font());
    painter.drawPixmap(QRect(rowPadX, (height() - symbol) / 2, symbol, symbol),
                       symbolPixmap(QStringLiteral("pin"), symbol, secondary));

    const QFontMetrics count(countFont());
    const int countWidth = count.horizontalAdvance(m_count) + 2;
    // The count is placed first, from the right edge, and the name gets what is left. At a width
    // of 212 with a count of 60, the box starts at 212 - 9 - 62 = 141.
    const QRect countBox(width() - rowPadX - countWidth, 0, countWidth, height());
    painter.setFont(countFont());
    painter.setPen(secondary);
    painter.drawText(countBox, Qt::AlignRight | Qt::AlignVCenter, m_count);

    const int nameLeft = rowPadX + symbol + rowGap;
    // In the same example the name starts at 9 + 14 + 8 = 31 and has 141 - 8 - 31 = 102, its 100
    // plus the spare 2. On a row too narrow for both, the width stops at 0 instead of going
    // negative.
    const QRect nameBox(nameLeft, 0, std::max(0, countBox.left() - rowGap - nameLeft), height());
    // Drawing and eliding must use the same font. nameFont is semibold on the active row, so the
    // same name can be cut earlier there than its normal weight would need.
    painter.setFont(nameFont());
    painter.setPen(ink(palette().color(QPalette::WindowText)));
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont()).elidedText(m_name, Qt::ElideRight, nameBox.width()));
}

// ---- LayoutManager

LayoutManager::LayoutManager(Controller& controller, const QString& setup, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_setup(setup) {
    // applyLook and refresh use the widgets without null checks, so build comes first. The signal
    // is connected last, when a refresh can run at any time.
    build();
    applyLook();
    refresh();
    connect(&m_controller, &Controller::changed, this, &LayoutManager::refresh);
}

// Children are deleted by the QWidget base destructor, after this class's members are gone.
// disconnect(this) cuts only the links that end in this manager; the dialogs' links to their own
// deleteLater remain.
LayoutManager::~LayoutManager() {
    // the sheet and the confirmation are children; their answers must not reach a half-destroyed manager
    if (m_editor)
        m_editor->disconnect(this);
    if (m_confirmation)
        m_confirmation->disconnect(this);
}

void LayoutManager::build() {
    m_column = column(this, stackSpacing);

    // header
    auto* header = row(nullptr, 8);
    m_title = new QLabel(tr("Pinned layouts"), this);
    m_newLayout = fieldButton(tr("New layout…"), QStringLiteral("plus"), false, this);
    m_newLayout->setObjectName(QStringLiteral("newLayout"));
    m_newLayout->setAccessibleName(tr("New layout"));
    connect(m_newLayout, &QAbstractButton::clicked, this, [this] { openEditor(std::nullopt); });
    header->addWidget(m_title, 1);
    header->addWidget(m_newLayout, 0, Qt::AlignVCenter);
    m_column->addLayout(header);

    // the list
    m_pinList = new QWidget(this);
    m_pinList->setAccessibleName(tr("Pinned layouts"));
    m_pinRows = column(m_pinList, 2);
    m_column->addWidget(m_pinList);
    m_noPins = namedLabel(QStringLiteral("noPins"), this);
    m_noPins->setText(layouts::noPinsLine());
    m_column->addWidget(m_noPins);

    // the active pin
    m_activeBlock = new QWidget(this);
    auto* active = column(m_activeBlock, stackSpacing);
    m_divider = new QWidget(m_activeBlock);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    active->addWidget(m_divider);
    m_map = new DisplayMap(m_activeBlock);
    m_map->setObjectName(QStringLiteral("map"));
    m_map->setFixedHeight(mapHeight);
    m_map->setNameRule([this](const Display& display) { return m_controller.displayName(display); });
    active->addWidget(m_map);
    m_positionsSaved = namedLabel(QStringLiteral("positionsSaved"), m_activeBlock);
    active->addWidget(m_positionsSaved);

    // The three buttons share a widget of their own so that refresh can disable them together
    // while the controller is acting.
    m_buttonRow = new QWidget(m_activeBlock);
    auto* buttons = row(m_buttonRow, 8);
    m_restore = fieldButton(tr("Restore"), QStringLiteral("arrow.counterclockwise"), true, m_buttonRow);
    m_restore->setObjectName(QStringLiteral("restore"));
    m_edit = fieldButton(tr("Edit…"), {}, false, m_buttonRow);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setAccessibleName(tr("Edit layout"));
    m_delete = fieldButton(tr("Delete…"), {}, false, m_buttonRow);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setAccessibleName(tr("Delete layout"));
    buttons->addWidget(m_restore);
    buttons->addWidget(m_edit);
    buttons->addStretch(1);
    buttons->addWidget(m_delete);
    // The handlers look up the active pin when clicked instead of capturing one here, since build
    // runs once and the active pin changes afterwards. With no active pin the click does nothing.
    connect(m_restore, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<QUuid> pin = activePin())
            m_controller.restorePin(*pin, m_setup);
    });
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (const auto pin = layouts::active(m_selected, layouts::profile(m_setup, m_controller.profiles())))
            openEditor(pin);
    });
    connect(m_delete, &QAbstractButton::clicked, this, &LayoutManager::confirmDeletion);
    active->addWidget(m_buttonRow);

    auto* group = column(nullptr, 6);
    m_disclosure = new Disclosure(tr("Saved windows"), m_activeBlock);
    m_disclosure->setObjectName(QStringLiteral("savedWindows"));
    // The click has already toggled the button's own check mark, but m_expanded is what counts:
    // setExpanded flips it, and refresh sets the mark from it again.
    connect(m_disclosure, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    group->addWidget(m_disclosure, 0, Qt::AlignLeft);
    m_windowsBlock = new QWidget(m_activeBlock);
    m_windowRows = column(m_windowsBlock, 9);
    group->addWidget(m_windowsBlock);
    active->addLayout(group);
    m_column->addWidget(m_activeBlock);

    // the setup is not here, or there is no access
    m_notConnected = namedLabel(QStringLiteral("notConnected"), this);
    m_notConnected->setText(layouts::notConnectedLine());
    m_column->addWidget(m_notConnected);
    m_allowAccess = fieldButton(tr("Check window access…"), QStringLiteral("hand.raised"), true, this);
    m_allowAccess->setObjectName(QStringLiteral("allowAccess"));
    m_allowAccess->setAccessibleName(tr("Check window access"));
    m_allowAccess->setToolTip(tr("Required to capture current windows or restore positions"));
    connect(m_allowAccess, &QAbstractButton::clicked, this, [this] { m_controller.requestAccess(); });
    m_column->addWidget(m_allowAccess, 0, Qt::AlignLeft);

    m_message = namedLabel(QStringLiteral("message"), this);
    m_column->addWidget(m_message);
    m_column->addStretch(1);
}

// Fonts and colours set on a child stop following the parent, so they are derived again here
// whenever this widget's font or palette changes.
void LayoutManager::applyLook() {
    const QFont base = font();
    const QPalette colours = palette();
    const QColor secondary = look::secondary(colours);
    m_title->setFont(look::font(base, look::TextSize::body, QFont::DemiBold));
    setTextColor(m_noPins, secondary);
    for (QLabel* label : {m_positionsSaved, m_notConnected, m_message}) {
        label->setFont(look::font(base, look::TextSize::caption));
        setTextColor(label, secondary);
    }
    lookDestructive(m_delete, colours);
    views::paintDivider(m_divider, colours);
    // the saved-windows rows take their fonts when they are built
    m_windows.reset();
    // The reset above makes any content differ from what was last shown, which forces a rebuild
    // with the new fonts. While the group is folded this returns early, and the rebuild happens on
    // the next opening.
    refreshWindows(layouts::active(m_selected, layouts::profile(m_setup, m_controller.profiles())));
}

// m_selected is only what was last clicked or saved. It is weighed against the profile as stored
// now, so the answer can be nothing even after a selection.
std::optional<QUuid> LayoutManager::activePin() const {
    if (const auto pin = layouts::active(m_selected, layouts::profile(m_setup, m_controller.profiles())))
        return pin->id;
    return std::nullopt;
}

LayoutEditor* LayoutManager::editor() const {
    return m_editor;
}

QMessageBox* LayoutManager::confirmation() const {
    return m_confirmation;
}

// Safe to repeat: the values are read anew from the controller, and rows are rebuilt only when
// their content differs. The rows must be settled before orderFocus at the end, which collects
// them from the widget tree.
void LayoutManager::refresh() {
    const Controller& c = m_controller;
    const std::optional<Profile> profile = layouts::profile(m_setup, c.profiles());
    const bool connected = layouts::isConnected(m_setup, c.displays());
    const bool capture = layouts::canCapture(m_setup, c.displays(), c.trusted(), c.suspended());
    const std::optional<PinnedLayout> active = layouts::active(m_selected, profile);

    m_newLayout->setEnabled(layouts::canCreate(c.acting(), capture, profile));

    // another pin on the map: its saved windows start folded
    const std::optional<QUuid> activeId = active ? std::optional<QUuid>(active->id) : std::nullopt;
    // Comes before the parts that read m_expanded. With the windows of pin A open, selecting B
    // folds them, while a refresh that leaves A active keeps them open. Losing the active pin
    // counts as a change too.
    if (activeId != m_shownActive) {
        m_shownActive = activeId;
        m_expanded = false;
    }

    refreshPins(profile, active);
    m_activeBlock->setVisible(active.has_value());
    if (active) {
        // m_names holds the names last seen, so the map gets its rule again when the display names
        // change and not on each refresh.
        if (c.displayNames() != m_names) {
            m_names = c.displayNames();
            m_map->setNameRule([this](const Display& display) { return m_controller.displayName(display); });
        }
        m_map->setContent(active->layout.displays, active->layout.windows);
        m_positionsSaved->setText(layouts::positionsSavedLine(active->layout.date, locale()));
        // A child of a disabled widget stays disabled whatever its own flag says, so the next line
        // can't enable Restore while the controller is acting.
        m_buttonRow->setEnabled(!c.acting());
        m_restore->setEnabled(layouts::canRestore(*active, connected, capture, c.suspended()));
        m_disclosure->setChecked(m_expanded);
    }
    refreshWindows(active);

    m_notConnected->setVisible(!connected);
    m_allowAccess->setVisible(!c.trusted());
    m_message->setText(c.message());
    m_message->setVisible(!c.message().isEmpty());
    orderFocus();
}

void LayoutManager::refreshPins(const std::optional<Profile>& profile,
                                const std::optional<PinnedLayout>& active) {
    const bool any = profile && !profile->pins.isEmpty();
    m_pinList->setVisible(any);
    m_noPins->setVisible(!any);

    QList<ShownRow> rows;
    if (profile)
        for (const PinnedLayout& pin : profile->pins)
            rows.append(ShownRow{pin.id, pin.name, layouts::windowCount(pin.layout.windows.size())});
    // Rows are compared by id, name and window count. An unchanged list keeps its widgets, and
    // with them the focus and the hover state, through the frequent refreshes.
    if (rows != m_rows) {
        m_rows = rows;
        std::optional<QUuid> focused;
        const QList<LayoutPinRow*> old =
            m_pinList->findChildren<LayoutPinRow*>(QString(), Qt::FindDirectChildrenOnly);
        for (LayoutPinRow* row : old) {
            if (row->hasFocus())
                focused = row->id();
            retire(row);
        }
        int at = 0;
        LayoutPinRow* refocus = nullptr;
        for (const ShownRow& shown : std::as_const(rows)) {
            auto* row = new LayoutPinRow(shown.id, shown.name, shown.count, m_pinList);
            row->setObjectName(QStringLiteral("pinRow"));
            const QUuid id = shown.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
            m_pinRows->insertWidget(at++, row);
            // The first new row becomes the fallback and an exact match replaces it. With rows A,
            // B, C and focus on B: A is taken, B replaces it, C changes nothing. If B is gone, A
            // keeps the focus; if no row had focus, none is given.
            if (focused && (*focused == id || !refocus))
                refocus = row;
        }
        // the keyboard stays on the list when the row it was on changed
        if (refocus)
            refocus->setFocus(Qt::OtherFocusReason);
    }
    // Runs even when the rows were kept, since a new selection changes the mark and not the list.
    // Freshly built rows start unchecked and get theirs here as well.
    for (LayoutPinRow* row : m_pinList->findChildren<LayoutPinRow*>(QStringLiteral("pinRow")))
        row->setActive(active && row->id() == active->id);
}

// While folded, or with no active pin, nothing is compared or built. Rows from an earlier opening
// stay in the hidden block and are checked against the current content when it opens again.
void LayoutManager::refreshWindows(const std::optional<PinnedLayout>& active) {
    m_windowsBlock->setVisible(active && m_expanded);
    if (!active || !m_expanded)
        return;
    // The flag tells an empty layout apart, so that rebuildWindows can put a line of text where
    // the groups would be.
    ShownWindows shown{active->layout.windows.isEmpty(), {}};
    // numbered as the map above numbers its badges: twins without names of their own read alike otherwise
    const QList<ShownDisplay> displays =
        shownDisplays(active->layout.displays,
                      [this](const Display& display) { return m_controller.displayName(display); });
    // The labels are resolved to plain text here, so the comparison below also notices a renamed
    // display or application when the saved layout itself is unchanged.
    for (const layouts::WindowGroup& group : layouts::windowGroups(active->layout)) {
        ShownGroup heading{titleOf(displays, group.display.id), {}};
        for (const SavedWindow& window : group.windows)
            heading.windows.append(ShownWindow{
                window.id, layouts::windowLabel(window, m_controller.applicationName(window.app))});
        shown.groups.append(heading);
    }
    if (shown != m_windows)
        rebuildWindows(shown);
    // Acting can start or end without any change in the rows, so the buttons are updated whether
    // or not a rebuild took place.
    for (FlatButton* remove : m_windowsBlock->findChildren<FlatButton*>(QStringLiteral("removeWindow")))
        remove->setEnabled(!m_controller.acting());
}

void LayoutManager::rebuildWindows(const ShownWindows& shown) {
    m_windows = shown;
    // the keyboard stays among the remove buttons when the one it was on goes
    qsizetype focused = -1;
    // The position is remembered and not the window's id, because the window that had the focus is
    // usually the one that was removed.
    const QList<FlatButton*> oldButtons =
        m_windowsBlock->findChildren<FlatButton*>(QStringLiteral("removeWindow"));
    for (qsizetype i = 0; i < oldButtons.size(); ++i)
        if (oldButtons[i]->hasFocus())
            focused = i;
    // Focus is parked on the toggle before the old buttons go, so Qt doesn't move it to some other
    // widget meanwhile. It stays there when no remove button is left, which includes the early
    // return for an empty layout.
    if (focused >= 0)
        m_disclosure->setFocus(Qt::OtherFocusReason);
    for (QWidget* old : m_windowsBlock->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        retire(old);

    const QFont base = font();
    const QColor secondary = look::secondary(palette());
    if (shown.none) {
        auto* none = namedLabel(QStringLiteral("noSavedWindows"), m_windowsBlock);
        none->setText(layouts::noSavedWindowsLine());
        none->setFont(look::font(base, look::TextSize::caption));
        setTextColor(none, secondary);
        m_windowRows->addWidget(none);
        return;
    }
    QList<FlatButton*> buttons;
    for (const ShownGroup& group : shown.groups) {
        auto* heading = new ElidedLabel(m_windowsBlock);
        heading->setObjectName(QStringLiteral("displayHeading"));
        heading->setText(group.heading);
        heading->setFont(look::font(base, look::TextSize::caption, QFont::DemiBold));
        m_windowRows->addWidget(heading);
        for (const ShownWindow& window : group.windows) {
            auto* row = new QWidget(m_windowsBlock);
            auto* line = views::row(row, 8);
            auto* label = new ElidedLabel(row);
            label->setObjectName(QStringLiteral("windowLabel"));
            label->setText(window.label);
            label->setFont(look::font(base, look::TextSize::callout));
            auto* remove = new FlatButton(QString(), QStringLiteral("minus.circle"), row);
            remove->setObjectName(QStringLiteral("removeWindow"));
            remove->setTone(FlatButton::Tone::secondary, FlatButton::Tone::secondary);
            remove->setPadding(3, 2);
            remove->setToolTip(tr("Remove this window from the saved layout"));
            remove->setAccessibleName(layouts::removeWindowName(window.label));
            // Copied because the loop variable refers to content that belongs to the caller and is
            // gone by the time of a click.
            const QUuid id = window.id;
            connect(remove, &QAbstractButton::clicked, this, [this, id] { confirmRemoval(id); });
            line->addWidget(label, 1);
            line->addWidget(remove);
            m_windowRows->addWidget(row);
            buttons.append(remove);
        }
    }
    // With three buttons and focus on index 2, removing that window leaves two, and min(2, 1)
    // picks the new last one. From index 0 the focus goes to the button that moved up into its
    // place.
    if (focused >= 0 && !buttons.isEmpty())
        buttons[std::min(focused, buttons.size() - 1)]->setFocus(Qt::OtherFocusReason);
}

// Qt appends new widgets to the end of the window's tab order, so rebuilt rows would come after
// everything else. The chain is therefore linked again, pair by pair, after each refresh. Hidden
// or disabled widgets may be in it, as Qt passes over them when tabbing.
void LayoutManager::orderFocus() {
    QList<QWidget*> chain{m_newLayout};
    for (LayoutPinRow* row : m_pinList->findChildren<LayoutPinRow*>(QStringLiteral("pinRow")))
        chain.append(row);
    chain.append({m_restore, m_edit, m_delete, m_disclosure});
    for (FlatButton* remove : m_windowsBlock->findChildren<FlatButton*>(QStringLiteral("removeWindow")))
        chain.append(remove);
    chain.append(m_allowAccess);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Serves row clicks and the editor's saved signal alike, so a layout just created or edited
// becomes the selected one.
void LayoutManager::select(const QUuid& id) {
    m_selected = id;
    refresh();
}

void LayoutManager::setExpanded(bool expanded) {
    m_expanded = expanded;
    refresh();
}

// One sheet at a time: a second request brings the open one forward and ignores the pin it was
// called with.
void LayoutManager::openEditor(const std::optional<PinnedLayout>& pin) {
    if (m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
        return;
    }
    auto* editor = new LayoutEditor(m_controller, m_setup, pin, this);
    editor->setObjectName(QStringLiteral("layoutEditor"));
    connect(editor, &LayoutEditor::saved, this, &LayoutManager::select);
    // closed is gone, whenever the deletion comes
    connect(editor, &QDialog::finished, this, [this] { m_editor = nullptr; });
    connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
    m_editor = editor;
    // a sheet: modal to the settings window only, and it does not block the caller
    editor->open();
}

// Returns at once, and the action runs later if its button was the one clicked. While a box is
// open, further requests are dropped without a message.
void LayoutManager::confirm(const layouts::Confirmation& text, std::function<void()> action) {
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, text.title, text.title, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("confirmation"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(text.message);
    // names are shown as typed, never as markup
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton* confirmed = box->addButton(text.action, QMessageBox::DestructiveRole);
    lookDestructive(confirmed, palette());
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // a destructive step is never the one Return takes
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Slots run in the order they were connected: the action first, then the clearing of
    // m_confirmation, then the scheduled deletion. The box therefore still exists when
    // clickedButton is read, and a confirm called from within the action would be dropped.
    connect(box, &QMessageBox::finished, this, [box, confirmed, action = std::move(action)] {
        if (box->clickedButton() == confirmed)
            action();
    });
    connect(box, &QMessageBox::finished, this, [this] { m_confirmation = nullptr; });
    connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
    m_confirmation = box;
    box->open();
}

void LayoutManager::confirmDeletion() {
    const auto pin = layouts::active(m_selected, layouts::profile(m_setup, m_controller.profiles()));
    if (!pin)
        return;
    // The id is fixed when the question is asked, so the pin deleted is the one named in the box,
    // even if the selection changes before the answer.
    const QUuid id = pin->id;
    confirm(layouts::deleteLayoutConfirmation(pin->name),
            [this, id] { m_controller.removePin(id, m_setup); });
}

// The button knows just the window's id, so the window is looked up again for its label. If the
// pin or the window has gone in the meantime, no question is asked.
void LayoutManager::confirmRemoval(const QUuid& window) {
    const auto pin = layouts::active(m_selected, layouts::profile(m_setup, m_controller.profiles()));
    if (!pin)
        return;
    const auto saved = std::find_if(pin->layout.windows.cbegin(), pin->layout.windows.cend(),
                                    [&](const SavedWindow& candidate) { return candidate.id == window; });
    if (saved == pin->layout.windows.cend())
        return;
    const QString label = layouts::windowLabel(*saved, m_controller.applicationName(saved->app));
    // Both ids go into the action, so the answer applies to the pin named in the question and not
    // to whichever is active by then.
    const QUuid pinId = pin->id;
    confirm(layouts::removeWindowConfirmation(pin->name, label),
            [this, window, pinId] { m_controller.removeWindow(window, pinId, m_setup); });
}

void LayoutManager::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyLook();
    QWidget::changeEvent(event);
}

} // namespace quillamore
