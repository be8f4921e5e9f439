#include "settings/SettingsView.h"

#include "controller/Controller.h"
#include "kit/BrandMark.h"
#include "kit/Colors.h"
#include "kit/Icons.h"
#include "kit/Look.h"
#include "kit/MenuButton.h"
#include "kit/StatusPill.h"
#include "kit/ViewParts.h"
#include "kit/ViewRules.h"
#include "settings/GeneralPane.h"
#include "settings/LayoutsPane.h"
#include "settings/SettingsRules.h"
#include "settings/SetupsPane.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillamore {

namespace {

constexpr int sidebarWidth = 166;
// Linux desktop fonts run wider than the sizes the sidebar was drawn for: it grows to fit the pane names
// up to this width, and names wrap beyond it.
constexpr int widestSidebar = 220;
constexpr int sidebarPadding = 14;
constexpr int brandGap = 8;
constexpr int detailPadding = 24;
// the pane title against the 13-point body text
constexpr double titleScale = 25.0 / 13.0;

using views::column;
using views::row;
using views::setTextColor;
using views::wrappingLabel;

// The sidebar's backdrop: a shade off the window colour, as far as the window's edges.
class Sidebar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Mixed from the palette at each paint, so a new theme needs nothing more than a repaint
        // here.
        painter.fillRect(rect(), look::mix(palette().color(QPalette::Window),
                                           palette().color(QPalette::WindowText), 0.045));
    }
};

// A pane of the sidebar: its symbol in a column of its own and its name, which wraps rather than being
// cut when a large font leaves no room; filled while it is the pane shown.
class SidebarButton final : public MenuButton {
public:
    SidebarButton(Pane pane, QWidget* parent)
        : MenuButton(parent)
        , m_pane(pane)
        , m_label(settings::paneName(pane)) {
        setCheckable(true);
        setAccessibleName(m_label);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells the layout that the height depends on the width, since a name that wraps needs
        // more lines in a narrower sidebar.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    Pane pane() const { return m_pane; }
    // Shown as checked while it is the pane on screen; only the controller changes that.
    void setCurrent(bool current) {
        // refresh() calls this for each pane button on every change of the controller, and most of
        // those calls change nothing that needs painting.
        if (current == isChecked())
            return;
        setChecked(current);
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return std::max(symbolColumn(), textRect(width).height()) + 2 * padY;
    }
    // For a name 80 pixels wide and a symbol column of 19 this asks for 18 + 19 + 6 + 80 + 2 =
    // 125. At that width textRect() leaves the name 125 - 34 - 9 = 82, two more than it needs.
    QSize sizeHint() const override {
        // a pixel or two more than the rounded advance, so a name that fits never wraps
        const int width =
            2 * padX + symbolColumn() + gap + QFontMetrics(labelFont(true)).horizontalAdvance(m_label) + 2;
        return {width, heightForWidth(width)};
    }
    // Room for little more than one letter, so the button can be squeezed well below its hint. The
    // height is the one at that narrow width, with the name wrapped, and it counts in the
    // sidebar's smallest height that fit() reads.
    QSize minimumSizeHint() const override {
        const int width = 2 * padX + symbolColumn() + gap +
                          QFontMetrics(labelFont(true)).horizontalAdvance(QStringLiteral("M…"));
        return {width, heightForWidth(width)};
    }

protected:
    // A click on a checkable button would toggle it. Left empty, this lets the click signal
    // through but leaves the checked state to setCurrent(), so the mark can't move before the
    // controller has changed the pane.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        beginPaint(painter);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        constexpr double radius = 7;
        const QColor secondary = look::secondary(palette());
        // The pane shown keeps its stronger fill under the mouse too; the weaker one is for the
        // others while hovered or pressed.
        if (isChecked() || isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(secondary, isChecked() ? 0.15 : 0.07));
            painter.drawRoundedRect(shape, radius, radius);
        }
        paintFocusRing(painter, shape, radius);

        const int column = symbolColumn();
        // Measured in the normal weight for the current pane as well, so the symbol keeps its size
        // and place when the name turns heavier. A symbol of 15 in a column of 19 starts at 9 +
        // (19 - 15) / 2 = 11.
        const int symbol = look::symbolSize(labelFont(false));
        const QRect symbolBox(padX + (column - symbol) / 2, (height() - symbol) / 2, symbol, symbol);
        painter.drawPixmap(symbolBox, icons::pixmap(settings::paneSymbol(m_pane), symbol,
                                                    look::accent(palette()), devicePixelRatioF()));
        painter.setFont(labelFont(isChecked()));
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect text = textRect(width());
        // The layout may give the button more height than it asked for, so the block measured by
        // textRect() is centred in the real height instead of starting at the top padding.
        painter.drawText(QRect(text.left(), (height() - text.height()) / 2, text.width(), text.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_label);
    }

private:
    static constexpr int padX = 9;
    static constexpr int padY = 8;
    static constexpr int gap = 6;

    QFont labelFont(bool current) const {
        return look::font(font(), look::TextSize::body, current ? QFont::DemiBold : QFont::Normal);
    }
    // At least 19 wide, and growing with the font once the symbol is larger. The buttons share one
    // font, so their names start at the same place.
    int symbolColumn() const { return std::max(19, look::symbolSize(labelFont(false))); }
    // Where the name goes at this width; measured in the heavier weight, so choosing a pane never
    // reflows the sidebar.
    QRect textRect(int width) const {
        // In a sidebar of 166 the button gets 166 - 2 * 14 = 138. With a symbol column of 19 the
        // name starts at 9 + 19 + 6 = 34 and has 138 - 34 - 9 = 95 to wrap in. Room never falls
        // below 1, and the height of 10000 only keeps the measuring from being bounded downwards.
        const int left = padX + symbolColumn() + gap;
        const int room = std::max(1, width - left - padX);
        const QRect needed =
            QFontMetrics(labelFont(true)).boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, m_label);
        return {left, padY, room, needed.height()};
    }

    Pane m_pane;
    QString m_label;
};

// The panes' stack in the detail's column, sized as the pane shown would be there on its own: a stacked
// layout would take the pane's height at its narrowest when that is more than it needs at the column's
// width, and would take a share of the room left over.
class PanesItem final : public QWidgetItem {
public:
    explicit PanesItem(QStackedWidget* panes)
        : QWidgetItem(panes) {}

    Qt::Orientations expandingDirections() const override { return shown().expandingDirections(); }
    bool hasHeightForWidth() const override { return shown().hasHeightForWidth(); }
    int heightForWidth(int width) const override { return shown().heightForWidth(width); }
    QSize sizeHint() const override { return shown().sizeHint(); }
    QSize minimumSize() const override { return shown().minimumSize(); }
    QSize maximumSize() const override { return shown().maximumSize(); }

private:
    QWidgetItem shown() const { return QWidgetItem(static_cast<QStackedWidget*>(widget())->currentWidget()); }
};

} // namespace

SettingsView::SettingsView(Controller& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    build();
    applyLook();
    // the window is as tall as these two panes need, so both are read once whichever is shown first
    m_setups->refresh();
    m_general->refresh();
    refresh();
    connect(&m_controller, &Controller::changed, this, &SettingsView::refresh);
}

SettingsView::~SettingsView() = default;

QString SettingsView::selectedID() const {
    // Worked out anew at each call. m_selected is not cleared when its profile goes, so the pick
    // counts again if a profile with that key comes back; with no valid pick the answer follows
    // the displays as they are connected.
    return settings::selectedID(m_selected, m_controller.profiles(), m_controller.displays());
}

void SettingsView::build() {
    auto* split = row(this, 0);
    split->addWidget(buildSidebar());
    m_divider = panes::line(Qt::Vertical, this);
    split->addWidget(m_divider);
    split->addWidget(buildDetail(), 1);
}

QWidget* SettingsView::buildSidebar() {
    m_sidebar = new Sidebar(this);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    auto* stack = column(m_sidebar, 6);
    stack->setContentsMargins(sidebarPadding, sidebarPadding, sidebarPadding, sidebarPadding);

    auto* brand = row(nullptr, brandGap);
    m_brand = new BrandMark(m_sidebar);
    m_brandName = new QLabel(QStringLiteral("Quillamore"), m_sidebar);
    brand->addWidget(m_brand);
    brand->addWidget(m_brandName, 1);
    stack->addLayout(brand);
    // The stack puts its own spacing into this gap as well, so that is taken off first: with a
    // spacing of 6, the 17 added here make 23 between the brand and the first pane button.
    stack->addSpacing(23 - stack->spacing());

    int number = 0;
    for (const Pane pane : settings::allPanes) {
        auto* paneButton = new SidebarButton(pane, m_sidebar);
        paneButton->setObjectName(QStringLiteral("paneButton%1").arg(++number));
        m_paneButtons.append(paneButton);
        stack->addWidget(paneButton);
        connect(paneButton, &QAbstractButton::clicked, this, [this, pane] {
            m_controller.setSettingsPane(pane);
            // a click on the pane already shown changes nothing that would bring a refresh
            refresh();
        });
    }
    // Takes up the spare height, which keeps the pill at the foot of the sidebar.
    stack->addStretch(1);
    m_pill = new StatusPill(m_sidebar);
    stack->addWidget(m_pill, 0, Qt::AlignLeft);
    return m_sidebar;
}

QWidget* SettingsView::buildDetail() {
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("detail"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes to the controls inside; the area scrolls to the one with the focus
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget();
    auto* stack = column(content, panes::spacing);
    stack->setContentsMargins(detailPadding, detailPadding, detailPadding, detailPadding);

    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("paneTitle"));
    m_title->setContentsMargins(0, 0, 0, 2);
    stack->addWidget(m_title);

    m_pickerRow = new QWidget(content);
    auto* pickerLayout = row(m_pickerRow, 8);
    // the label also names the picker
    const QString setupLabel = tr("Setup");
    m_pickerLabel = new QLabel(setupLabel, m_pickerRow);
    m_picker = new QComboBox(m_pickerRow);
    m_picker->setObjectName(QStringLiteral("setupPicker"));
    m_picker->setAccessibleName(setupLabel);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(12);
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pickerLabel->setBuddy(m_picker);
    pickerLayout->addWidget(m_pickerLabel);
    pickerLayout->addWidget(m_picker, 1);
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            selectSetup(m_picker->itemData(index).toString());
    });
    stack->addWidget(m_pickerRow);

    m_panes = new QStackedWidget(content);
    m_panes->setObjectName(QStringLiteral("panes"));
    const auto selected = [this] { return selectedID(); };
    m_setups = new SetupsPane(m_controller, selected, m_panes);
    m_setups->setObjectName(QStringLiteral("setupsPane"));
    m_layouts = new LayoutsPane(m_controller, selected, m_panes);
    m_layouts->setObjectName(QStringLiteral("layoutsPane"));
    m_general = new GeneralPane(m_controller, m_panes);
    m_general->setObjectName(QStringLiteral("generalPane"));
    connect(m_general, &GeneralPane::quitRequested, this, &SettingsView::quitRequested);
    for (Pane shown : settings::allPanes)
        m_panes->addWidget(pane(shown));
    stack->addItem(new PanesItem(m_panes));

    m_storeError = wrappingLabel(content);
    m_storeError->setObjectName(QStringLiteral("storeError"));
    stack->addWidget(m_storeError);
    stack->addStretch(1);

    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
    return m_scroll;
}

SettingsPane* SettingsView::pane(Pane pane) const {
    switch (pane) {
    case Pane::setups:
        return m_setups;
    case Pane::layouts:
        return m_layouts;
    case Pane::general:
        return m_general;
    }
    return m_setups;
}

void SettingsView::applyLook() {
    const QFont base = font();
    const QPalette& colours = palette();
    m_brandName->setFont(panes::headline(base));
    int sidebar = sidebarWidth;
    for (QAbstractButton* paneButton : std::as_const(m_paneButtons))
        sidebar = std::max(sidebar, 2 * sidebarPadding + paneButton->sizeHint().width());
    sidebar = std::max(sidebar, 2 * sidebarPadding + m_brand->sizeHint().width() + brandGap +
                                    m_brandName->sizeHint().width());
    m_sidebar->setFixedWidth(std::min(sidebar, widestSidebar));
    m_title->setFont(look::scaled(base, titleScale, QFont::DemiBold));
    m_pickerLabel->setFont(base);
    m_storeError->setFont(look::font(base, look::TextSize::callout));
    setTextColor(m_storeError, look::warning(colours));
    panes::paintLine(m_divider, colours);
    for (Pane each : settings::allPanes)
        pane(each)->applyLook(base, colours);
}

void SettingsView::changeEvent(QEvent* event) {
    // A new palette changes colours only, so the size is left alone. A new font changes the
    // measures too: applyLook() has to set the fonts and the sidebar's width before fit() measures
    // with them, and fit(true) lets the window become smaller again after a large font.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyLook();
    if (event->type() == QEvent::FontChange)
        fit(true);
    QWidget::changeEvent(event);
}

void SettingsView::showEvent(QShowEvent* event) {
    // polished now, with the style's own sizes
    fit();
    QWidget::showEvent(event);
}

int SettingsView::paneHeight(Pane pane, int width) const {
    // The detail's column as it stands with that pane shown, measured whether the pane is shown or not.
    // The scroll area scrolls when either the height the column needs at this width or its smallest
    // height (wrapping texts at their narrowest) is more than it has, so both count.
    const auto measure = [&](const auto& heightOf) {
        const QWidget* content = this->pane(pane);
        int height = 2 * detailPadding + heightOf(m_title) + panes::spacing + heightOf(content);
        if (settings::showsSetupPicker(pane, m_controller.profiles()))
            height += heightOf(m_pickerRow) + panes::spacing;
        if (m_controller.storeError())
            height += panes::spacing + heightOf(m_storeError);
        return height;
    };
    const auto needed = [width](const QWidget* widget) {
        if (const QLayout* layout = widget->layout())
            return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                               : layout->totalSizeHint().height();
        return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    };
    const auto smallest = [](const QWidget* widget) {
        if (const QLayout* layout = widget->layout())
            return layout->totalMinimumSize().height();
        return widget->minimumSizeHint().height();
    };
    return std::max(measure(needed), measure(smallest));
}

void SettingsView::fit(bool anew) {
    // Both parts have a fixed width, so their maximum is their real width even before the layout
    // has placed them. The panes get what is left, less the padding on either side.
    const int detail = fixedWidth - m_sidebar->maximumWidth() - m_divider->maximumWidth();
    const int room = detail - 2 * detailPadding;
    // Starting from the last height means that changing the setup can make the window taller, but
    // shorter content does not pull it in again. With `anew` the count starts over from the
    // smallest height.
    int height = std::max({anew ? fixedHeight : m_fit.height(), paneHeight(Pane::setups, room),
                           paneHeight(Pane::general, room), m_sidebar->minimumSizeHint().height()});
    // beyond the screen the panes scroll after all; the window's frame takes a little of it too
    constexpr int frameRoom = 48;
    // On a screen with 1040 free, a height of 1100 becomes 1040 - 48 = 992. The lower bound is
    // applied last, so on a very small screen fixedHeight wins over the screen's limit.
    if (const QScreen* shownOn = screen())
        height = std::max(fixedHeight, std::min(height, shownOn->availableGeometry().height() - frameRoom));
    const QSize fitting(fixedWidth, height);
    // refresh() comes here on every change, so an unchanged result ends it. The real size is
    // compared as well as m_fit, because a matching m_fit does not prove that the widget still has
    // that size.
    if (fitting == size() && fitting == m_fit)
        return;
    m_fit = fitting;
    // one size at a time, whatever the wrapping texts inside would make of another width
    setFixedSize(m_fit);
}

void SettingsView::refresh() {
    const Controller& c = m_controller;
    const Pane shown = c.settingsPane();

    for (QAbstractButton* paneButton : std::as_const(m_paneButtons)) {
        auto* sidebarButton = static_cast<SidebarButton*>(paneButton);
        sidebarButton->setCurrent(sidebarButton->pane() == shown);
    }
    m_pill->setState(c.status(), kit::statusIsGood(c.trusted(), c.automatic(), c.storeError().has_value()));

    m_title->setText(settings::paneName(shown));
    refreshPicker(shown, selectedID());
    showPane(shown);

    m_storeError->setText(c.storeError().value_or(QString()));
    m_storeError->setVisible(c.storeError().has_value());

    orderFocus();
    fit();
}

void SettingsView::refreshPicker(Pane pane, const QString& id) {
    const Controller& c = m_controller;
    m_pickerRow->setVisible(settings::showsSetupPicker(pane, c.profiles()));
    const QList<settings::SetupEntry> entries =
        settings::setupEntries(c.profiles(), c.displays(), c.setupName());
    bool same = entries.size() == m_picker->count();
    for (qsizetype i = 0; same && i < entries.size(); ++i)
        same = m_picker->itemData(int(i)).toString() == entries[i].key &&
               m_picker->itemText(int(i)) == entries[i].text;
    if (!same) {
        const QSignalBlocker quiet(m_picker);
        m_picker->clear();
        for (const settings::SetupEntry& entry : entries)
            m_picker->addItem(entry.text, entry.key);
    }
    const int index = m_picker->findData(id);
    if (index != m_picker->currentIndex()) {
        const QSignalBlocker quiet(m_picker);
        m_picker->setCurrentIndex(index);
    }
}

void SettingsView::showPane(Pane pane) {
    SettingsPane* next = this->pane(pane);
    auto* current = static_cast<SettingsPane*>(m_panes->currentWidget());
    if (next == current)
        return;
    // The keyboard goes on along the chain from a pane put away, as it does from any control hidden,
    // rather than to the first control of the pane coming.
    if (current->isAncestorOf(window()->focusWidget()))
        current->hide();
    // shown, the pane reads the controller
    m_panes->setCurrentWidget(next);
    m_panes->updateGeometry();
}

void SettingsView::orderFocus() {
    QList<QWidget*> chain;
    for (QAbstractButton* paneButton : std::as_const(m_paneButtons))
        chain.append(paneButton);
    chain.append(m_picker);
    for (Pane each : settings::allPanes)
        pane(each)->addToFocusOrder(chain);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void SettingsView::selectSetup(const QString& key) {
    m_selected = key;
    static_cast<SettingsPane*>(m_panes->currentWidget())->refresh();
    refresh();
}

} // namespace quillamore
