/*
 * Builds the settings widgets once and from then on brings them into line with the controller;
 * only the display rows and the layout manager are made anew later. Clicks go to the controller,
 * and refresh(), called on its changed signal or directly after an action, reads the state back
 * and hands each part to a helper. m_selected holds the user's pick, while m_nameFor, m_entries,
 * m_mapNames, m_rows and m_fit hold what was last shown, so a refresh that brings nothing new
 * leaves typed text, lists and the window's size alone.
 */
#include "settings/SettingsView.h"

#include "controller/Controller.h"
#include "kit/ActionButton.h"
#include "kit/BrandMark.h"
#include "kit/Colors.h"
#include "kit/DisplayMap.h"
#include "kit/Icons.h"
#include "kit/Look.h"
#include "kit/MenuButton.h"
#include "kit/StatusPill.h"
#include "kit/Switch.h"
#include "kit/SymbolLabel.h"
#include "kit/ViewParts.h"
#include "kit/ViewRules.h"
#include "settings/DisplayNameRow.h"
#include "settings/LayoutManager.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillamore {

namespace {

// The least width; applyLook() widens the sidebar from here when the pane names or the brand need
// more.
constexpr int sidebarWidth = 166;
// Linux desktop fonts run wider than the sizes the sidebar was drawn for: it grows to fit the pane names
// up to this width, and names wrap beyond it.
constexpr int widestSidebar = 220;
constexpr int sidebarPadding = 14;
constexpr int brandGap = 8;
// The padding and spacing of the detail go into its layouts and into the sum in paneHeight()
// alike. A figure changed in only one of the two would make the window too short or too tall for
// its content.
constexpr int detailPadding = 24;
constexpr int detailSpacing = 16;
constexpr int mapHeight = 130;
// the pane title against the 13-point body text
constexpr double titleScale = 25.0 / 13.0;

QFont headline(const QFont& base) {
    return look::font(base, look::TextSize::body, QFont::DemiBold);
}

using views::column;
using views::retire;
using views::row;
using views::setTextColor;
using views::wrappingLabel;

// A one-pixel line in the palette's divider colour.
QWidget* line(Qt::Orientation orientation, QWidget* parent) {
    auto* widget = new QWidget(parent);
    if (orientation == Qt::Horizontal)
        widget->setFixedHeight(1);
    else
        widget->setFixedWidth(1);
    // The line has no paint code of its own. What shows is this background fill, in the Window
    // colour that paintLine() sets, so a new line has to be passed to paintLine() before it stands
    // out.
    widget->setAutoFillBackground(true);
    return widget;
}

// Sets the Window colour on the widget's own palette, where it then overrides the inherited one.
// The line no longer follows a change of theme by itself, which is why applyLook() goes over the
// lines again.
void paintLine(QWidget* widget, const QPalette& palette) {
    QPalette own = widget->palette();
    own.setColor(QPalette::Window, look::divider(palette));
    widget->setPalette(own);
}

// A symbol as tall as the text it stands beside.
void setSymbol(SymbolLabel* label, const QFont& font, const QString& name, const QColor& color) {
    label->setSymbol(name, look::symbolSize(font), color);
}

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

// The box the display rows sit in.
class RowsBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.055));
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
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

// Where the desktop keeps the programs that start at sign-in.
QUrl autostartFolder() {
    // Asks Qt for the user's configuration folder instead of spelling out a path, so a folder
    // moved through the environment is followed. On a usual Linux desktop this is
    // .config/autostart in the home folder.
    return QUrl::fromLocalFile(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                   .filePath(QStringLiteral("autostart")));
}

} // namespace

SettingsView::SettingsView(Controller& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    // The order matters. applyLook() and refresh() use the widgets made by build(), and refresh()
    // ends in fit(), which subtracts the sidebar's maximum width from the window's. Before
    // applyLook() has fixed that width it is Qt's huge default, and the room for the panes would
    // come out negative.
    build();
    applyLook();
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
    // The detail alone has a stretch. The sidebar and the divider keep fixed widths, and fit()
    // relies on that when it works out what is left for the panes.
    split->addWidget(buildSidebar());
    m_divider = line(Qt::Vertical, this);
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
    // The content takes the width of the visible area, so long texts wrap inside it. With the
    // horizontal bar off, anything wider would be cut at the edge and out of reach.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes to the controls inside; the area scrolls to the one with the focus
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The viewport and the content both leave their backgrounds unfilled, so the window's own
    // colour shows behind the panes.
    m_scroll->viewport()->setAutoFillBackground(false);

    // Made without a parent: setWidget() at the end hands it to the scroll area, which owns it
    // from then on.
    auto* content = new QWidget();
    auto* stack = column(content, detailSpacing);
    stack->setContentsMargins(detailPadding, detailPadding, detailPadding, detailPadding);

    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("paneTitle"));
    m_title->setContentsMargins(0, 0, 0, 2);
    stack->addWidget(m_title);

    m_pickerRow = new QWidget(content);
    auto* pickerLayout = row(m_pickerRow, 8);
    m_pickerLabel = new QLabel(QStringLiteral("Setup"), m_pickerRow);
    m_picker = new QComboBox(m_pickerRow);
    m_picker->setObjectName(QStringLiteral("setupPicker"));
    m_picker->setAccessibleName(QStringLiteral("Setup"));
    // The width hint comes from twelve characters, not from the longest entry, so a long setup
    // name does not widen the detail beyond its fixed room.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(12);
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pickerLabel->setBuddy(m_picker);
    pickerLayout->addWidget(m_pickerLabel);
    pickerLayout->addWidget(m_picker, 1);
    // activated comes from the user's choice alone, not from setCurrentIndex(), so refreshPicker()
    // can't set off a selection. The index is looked up in m_entries, which has to stay in step
    // with the box's items.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_entries.size())
            selectSetup(m_entries[index].key);
    });
    stack->addWidget(m_pickerRow);

    stack->addWidget(buildSetupsPane());
    m_layoutsPane = new QWidget(content);
    // An empty column for now; refreshLayouts() puts a layout manager in it while the pane is
    // shown and takes it out afterwards.
    column(m_layoutsPane, 0);
    stack->addWidget(m_layoutsPane);
    stack->addWidget(buildGeneralPane());

    m_storeError = wrappingLabel(content);
    m_storeError->setObjectName(QStringLiteral("storeError"));
    stack->addWidget(m_storeError);
    // Keeps a short pane at the top instead of spreading its parts over the height.
    stack->addStretch(1);

    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
    return m_scroll;
}

QWidget* SettingsView::buildSetupsPane() {
    // Has no parent until buildDetail() adds it to the content's layout, which makes the content
    // its parent and owner.
    m_setupsPane = new QWidget();
    auto* stack = column(m_setupsPane, detailSpacing);

    m_map = new DisplayMap(m_setupsPane);
    m_map->setFixedHeight(mapHeight);
    m_map->setNameRule([this](const Display& display) { return m_controller.displayName(display); });
    stack->addWidget(m_map);

    m_renameRow = new QWidget(m_setupsPane);
    auto* renameLayout = row(m_renameRow, 8);
    m_nameField = new QLineEdit(m_renameRow);
    m_nameField->setObjectName(QStringLiteral("setupName"));
    m_nameField->setPlaceholderText(QStringLiteral("Setup name, e.g. Home"));
    m_nameField->setAccessibleName(QStringLiteral("Setup name"));
    m_rename = fieldButton(QStringLiteral("Rename"), {}, false, m_renameRow);
    m_rename->setObjectName(QStringLiteral("rename"));
    m_rename->setAccessibleName(QStringLiteral("Rename setup"));
    renameLayout->addWidget(m_nameField, 1);
    renameLayout->addWidget(m_rename);
    // Fires for typing and for setText() alike. The profile is looked up at that moment and not
    // captured, because the setup shown and its stored name can both change while this connection
    // lives.
    connect(m_nameField, &QLineEdit::textChanged, this, [this] {
        m_rename->setEnabled(settings::canRename(m_nameField->text(),
                                                 settings::profile(selectedID(), m_controller.profiles())));
    });
    connect(m_nameField, &QLineEdit::returnPressed, this, &SettingsView::applyName);
    connect(m_rename, &QAbstractButton::clicked, this, &SettingsView::applyName);
    stack->addWidget(m_renameRow);

    auto* namesHeader = row(nullptr, 8);
    m_namesTitle = new QLabel(QStringLiteral("Display names"), m_setupsPane);
    m_identify = fieldButton(QStringLiteral("Identify displays"), {}, false, m_setupsPane);
    m_identify->setObjectName(QStringLiteral("identify"));
    connect(m_identify, &QAbstractButton::clicked, this, [this] { m_controller.identify(); });
    namesHeader->addWidget(m_namesTitle, 1);
    namesHeader->addWidget(m_identify);
    stack->addLayout(namesHeader);

    m_rowsBox = new RowsBox(m_setupsPane);
    // Starts out empty; refreshRows() fills it, and later casts this layout back to the
    // QVBoxLayout that column() made.
    column(m_rowsBox, 0);
    stack->addWidget(m_rowsBox);

    m_saveFirst = fieldButton(QStringLiteral("Save first layout"), QStringLiteral("square.and.arrow.down"),
                              true, m_setupsPane);
    m_saveFirst->setObjectName(QStringLiteral("saveFirstLayout"));
    connect(m_saveFirst, &QAbstractButton::clicked, this,
            [this] { m_controller.capture(CapturePurpose::checkpoint()); });
    stack->addWidget(m_saveFirst, 0, Qt::AlignLeft);
    m_allowAccess = fieldButton(QStringLiteral("Check window access…"), QStringLiteral("hand.raised"), true,
                                m_setupsPane);
    m_allowAccess->setObjectName(QStringLiteral("allowAccess"));
    connect(m_allowAccess, &QAbstractButton::clicked, this, [this] { m_controller.requestAccess(); });
    stack->addWidget(m_allowAccess, 0, Qt::AlignLeft);
    m_savedLine = wrappingLabel(m_setupsPane);
    m_savedLine->setObjectName(QStringLiteral("savedLine"));
    stack->addWidget(m_savedLine);

    m_manage = fieldButton(QStringLiteral("Manage layouts…"), QStringLiteral("rectangle.3.group"), false,
                           m_setupsPane);
    m_manage->setObjectName(QStringLiteral("manageLayouts"));
    // Changes the pane and leaves m_selected as it is, so the layouts pane opens on the setup
    // shown here.
    connect(m_manage, &QAbstractButton::clicked, this,
            [this] { m_controller.setSettingsPane(Pane::layouts); });
    stack->addWidget(m_manage, 0, Qt::AlignLeft);
    return m_setupsPane;
}

QWidget* SettingsView::buildGeneralPane() {
    m_generalPane = new QWidget();
    auto* stack = column(m_generalPane, detailSpacing);

    // a title and its explanation on the left, the control on the right
    const auto option = [&](const QString& title, const QString& detail, QWidget* control) {
        auto* layout = row(nullptr, 18);
        auto* text = column(nullptr, 5);
        auto* titleLabel = new QLabel(title, m_generalPane);
        auto* detailLabel = wrappingLabel(m_generalPane, detail);
        // The labels are kept in these lists because applyLook() has to set their fonts and
        // colours again whenever the theme or the font changes.
        m_optionTitles.append(titleLabel);
        m_optionDetails.append(detailLabel);
        text->addWidget(titleLabel);
        text->addWidget(detailLabel);
        // The text takes the spare width, which lines the controls up at the right edge.
        layout->addLayout(text, 1);
        layout->addWidget(control, 0, Qt::AlignVCenter);
        stack->addLayout(layout);
    };
    const auto divider = [&] {
        QWidget* made = line(Qt::Horizontal, m_generalPane);
        m_generalDividers.append(made);
        stack->addWidget(made);
    };

    m_automatic = new Switch(QStringLiteral("Automatic layouts"), m_generalPane);
    m_automatic->setObjectName(QStringLiteral("automatic"));
    // Connected to clicked, which setChecked() does not emit, so refreshGeneral() can set the
    // switch without calling the controller again. The refresh afterwards shows the state the
    // controller really has.
    connect(m_automatic, &QAbstractButton::clicked, this, [this](bool on) {
        m_controller.setAutomatic(on);
        refresh();
    });
    option(QStringLiteral("Automatic layouts"),
           QStringLiteral(
               "Remember windows before lock or sleep and restore them when your displays are ready."),
           m_automatic);
    divider();

    m_login = new Switch(QStringLiteral("Open at login"), m_generalPane);
    m_login->setObjectName(QStringLiteral("openAtLogin"));
    connect(m_login, &QAbstractButton::clicked, this, [this](bool on) {
        m_controller.setLogin(on);
        // a registration that failed leaves the status as it was, and the switch must show it again
        refresh();
    });
    option(QStringLiteral("Open at login"),
           QStringLiteral("Start Quillamore when you sign in to this computer."), m_login);
    m_approve = fieldButton(QStringLiteral("Open autostart folder…"), {}, false, m_generalPane);
    m_approve->setObjectName(QStringLiteral("approveLoginItems"));
    connect(m_approve, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(autostartFolder()); });
    stack->addWidget(m_approve, 0, Qt::AlignLeft);
    divider();

    // option() takes a single control, so the mark and the button sit together in one widget.
    // refreshGeneral() shows one of the two at a time, and with no spacing between them the hidden
    // one leaves no gap.
    auto* access = new QWidget(m_generalPane);
    auto* accessLayout = row(access, 0);
    m_allowed = new QWidget(access);
    m_allowed->setObjectName(QStringLiteral("accessAllowed"));
    auto* allowedLayout = row(m_allowed, 5);
    m_allowedSymbol = new SymbolLabel(m_allowed);
    m_allowedText = new QLabel(QStringLiteral("Allowed"), m_allowed);
    allowedLayout->addWidget(m_allowedSymbol);
    allowedLayout->addWidget(m_allowedText);
    m_allow = fieldButton(QStringLiteral("Check…"), {}, false, access);
    m_allow->setObjectName(QStringLiteral("allow"));
    m_allow->setAccessibleName(QStringLiteral("Check window access"));
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_controller.requestAccess(); });
    accessLayout->addWidget(m_allowed);
    accessLayout->addWidget(m_allow);
    option(QStringLiteral("Window access"),
           QStringLiteral("Quillamore needs it to read window frames and move windows between displays."),
           access);
    divider();

    auto* note = row(nullptr, 6);
    m_lockSymbol = new SymbolLabel(m_generalPane);
    m_privacyNote = wrappingLabel(
        m_generalPane, QStringLiteral("Layouts and window titles are stored locally in your user account."));
    m_privacyNote->setObjectName(QStringLiteral("privacyNote"));
    note->addWidget(m_lockSymbol, 0, Qt::AlignTop);
    note->addWidget(m_privacyNote, 1);
    stack->addLayout(note);

    m_message = wrappingLabel(m_generalPane);
    m_message->setObjectName(QStringLiteral("message"));
    stack->addWidget(m_message);
    return m_generalPane;
}

// Runs once after build() and again after each change of font or palette. Fonts are derived from
// the view's own font, not from what the labels already have, so running it again does not scale
// them twice.
void SettingsView::applyLook() {
    const QFont base = font();
    const QPalette& colours = palette();
    const QColor secondary = look::secondary(colours);
    m_brandName->setFont(headline(base));
    int sidebar = sidebarWidth;
    for (QAbstractButton* paneButton : std::as_const(m_paneButtons))
        sidebar = std::max(sidebar, 2 * sidebarPadding + paneButton->sizeHint().width());
    // The brand's name has its heavier font by now, so the hint measured here is the one it will
    // need.
    sidebar = std::max(sidebar, 2 * sidebarPadding + m_brand->sizeHint().width() + brandGap +
                                    m_brandName->sizeHint().width());
    // A button that asks for 150 makes 2 * 14 + 150 = 178, which is used as it is. One that asks
    // for 210 makes 238 and is held to 220, where its name wraps.
    m_sidebar->setFixedWidth(std::min(sidebar, widestSidebar));
    m_title->setFont(look::scaled(base, titleScale, QFont::DemiBold));
    m_pickerLabel->setFont(base);
    m_namesTitle->setFont(headline(base));
    for (QLabel* label : std::as_const(m_optionTitles))
        label->setFont(headline(base));
    for (QLabel* label : std::as_const(m_optionDetails)) {
        label->setFont(look::font(base, look::TextSize::callout));
        setTextColor(label, secondary);
    }
    for (QLabel* label : {m_savedLine, m_privacyNote, m_message}) {
        label->setFont(look::font(base, look::TextSize::caption));
        setTextColor(label, secondary);
    }
    m_storeError->setFont(look::font(base, look::TextSize::callout));
    setTextColor(m_storeError, look::warning(colours));
    // The symbol takes its size from the note's font, so this has to follow the loop that sets the
    // caption size.
    setSymbol(m_lockSymbol, m_privacyNote->font(), QStringLiteral("lock"), secondary);
    setSymbol(m_allowedSymbol, m_allowed->font(), QStringLiteral("checkmark.circle.fill"),
              look::accent(colours));
    for (QWidget* divider : std::as_const(m_generalDividers))
        paintLine(divider, colours);
    for (QWidget* divider : std::as_const(m_rowDividers))
        paintLine(divider, colours);
    paintLine(m_divider, colours);
    // the setup name field and its button share one height
    m_nameField->setMinimumHeight(0);
    m_nameField->setMaximumHeight(QWIDGETSIZE_MAX);
    m_rename->setMinimumHeight(0);
    m_rename->setMaximumHeight(QWIDGETSIZE_MAX);
    // The taller of the two sets the height for both: a field that asks for 30 beside a button
    // that asks for 34 becomes 34 as well.
    const int fieldHeight = std::max(m_nameField->sizeHint().height(), m_rename->sizeHint().height());
    m_nameField->setFixedHeight(fieldHeight);
    m_rename->setFixedHeight(fieldHeight);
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
        // Any pane other than setups is measured as the general one, so only these two may be
        // asked for. The layouts pane has no part in the window's height and scrolls when it is
        // taller.
        const QWidget* content = pane == Pane::setups ? m_setupsPane : m_generalPane;
        // With a title of 32 and a pane of 400 this is 48 + 32 + 16 + 400 = 496. A picker of 30
        // adds itself and one spacing, 46 more, which makes 542.
        int height = 2 * detailPadding + heightOf(m_title) + detailSpacing + heightOf(content);
        // Asks the rule instead of the row's visibility, since the row is shown or hidden for the
        // pane on screen, which need not be the pane measured.
        if (settings::showsSetupPicker(pane, m_controller.profiles()))
            height += heightOf(m_pickerRow) + detailSpacing;
        if (m_controller.storeError())
            height += detailSpacing + heightOf(m_storeError);
        return height;
    };
    const auto needed = [width](const QWidget* widget) {
        // A layout leaves out children that were hidden themselves, but not those that are unseen
        // only because their pane is. A pane in the background can thus be measured, as long as
        // its parts have been shown or hidden for the present state first.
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

// Sets everything from the controller's present state, not from what changed, so an extra call
// does no harm. The name field is filled before refreshSetups(), which reads its text to enable
// Rename. orderFocus() and fit() come last because they go over the rows, the manager and the
// visible parts that the helpers have just settled.
void SettingsView::refresh() {
    const Controller& c = m_controller;
    const Pane pane = c.settingsPane();
    const QString id = selectedID();
    const std::optional<Profile> chosen = settings::profile(id, c.profiles());

    // the field starts from the stored name of each setup chosen, and keeps what is typed otherwise
    if (m_nameFor != id) {
        m_nameFor = id;
        m_nameField->setText(chosen ? chosen->name : QString());
    }

    for (QAbstractButton* paneButton : std::as_const(m_paneButtons)) {
        // The cast holds because buildSidebar() puts nothing but SidebarButtons into this list.
        auto* sidebarButton = static_cast<SidebarButton*>(paneButton);
        sidebarButton->setCurrent(sidebarButton->pane() == pane);
    }
    m_pill->setState(c.status(), kit::statusIsGood(c.trusted(), c.automatic(), c.storeError().has_value()));

    m_title->setText(settings::paneName(pane));
    refreshPicker(pane, id);
    m_setupsPane->setVisible(pane == Pane::setups);
    m_layoutsPane->setVisible(pane == Pane::layouts);
    m_generalPane->setVisible(pane == Pane::general);
    refreshSetups(id, chosen);
    refreshLayouts(pane, id);
    refreshGeneral();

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
    // The box is filled anew only when the keys or texts differ. m_entries and the items change
    // together and in the same order, which the activated handler needs to turn an index into a
    // key. Signals are held back because clearing and filling move the current index.
    if (entries != m_entries) {
        m_entries = entries;
        const QSignalBlocker quiet(m_picker);
        m_picker->clear();
        for (const settings::SetupEntry& entry : entries)
            m_picker->addItem(entry.text, entry.key);
    }
    // Looks for the key stored with each item. The entries carry profile.id() and `id` is a key of
    // the profile map, so a saved setup is found only while the two agree; with no match the index
    // is -1 and the box shows no choice.
    const int index = m_picker->findData(id);
    if (index != m_picker->currentIndex()) {
        const QSignalBlocker quiet(m_picker);
        m_picker->setCurrentIndex(index);
    }
}

void SettingsView::refreshSetups(const QString& id, const std::optional<Profile>& chosen) {
    const Controller& c = m_controller;
    const QList<Display> screens = settings::screens(id, c.profiles(), c.displays());
    // For the connected setup this pairs the displays as they are now with the windows as they
    // were saved. A setup without a profile has displays on the map but no windows.
    m_map->setContent(screens, chosen ? chosen->layout.windows : QList<SavedWindow>{});
    if (c.displayNames() != m_mapNames) {
        m_mapNames = c.displayNames();
        // the badges name the displays as the user does
        m_map->setNameRule([this](const Display& display) { return m_controller.displayName(display); });
    }

    m_renameRow->setVisible(chosen.has_value());
    // The stored name can change while the text in the field stays the same, and then no
    // textChanged comes to update the button.
    m_rename->setEnabled(settings::canRename(m_nameField->text(), chosen));
    m_identify->setEnabled(settings::canIdentify(id, c.displays(), c.suspended()));
    refreshRows(Display::ordered(screens));

    // One of three things shows here: the line about the saved windows when the setup has a
    // profile, the button to save a first layout when it has none and access is given, or the
    // button to check access when that is missing.
    m_saveFirst->setVisible(!chosen && c.trusted());
    m_saveFirst->setEnabled(settings::canSaveFirstLayout(c.acting()));
    m_allowAccess->setVisible(!chosen && !c.trusted());
    m_savedLine->setVisible(chosen.has_value());
    m_savedLine->setText(chosen ? settings::savedWindowsLine(*chosen, locale()) : QString());
    m_manage->setVisible(settings::showsManageLayouts(chosen));
}

void SettingsView::refreshRows(const QList<Display>& ordered) {
    // The sizes are compared first, which keeps the index within m_rows. The same displays in the
    // same order keep their row widgets, and with them the keyboard focus and the numbers; a
    // changed order counts as different, since a row gets its number when it is made.
    bool same = ordered.size() == m_rows.size();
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
    // Each line sits in an indenting widget of its own, so deleting the parent takes both. The
    // deletion waits for the event loop, and the list is cleared right away so that applyLook()
    // does not touch a line on its way out.
    for (QWidget* old : std::as_const(m_rowDividers))
        old->parentWidget()->deleteLater();
    m_rows.clear();
    m_rowDividers.clear();
    auto* layout = static_cast<QVBoxLayout*>(m_rowsBox->layout());
    // Deleting a layout item frees the item alone, not the widget it held; the widgets were dealt
    // with above.
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    int number = 0;
    for (const Display& display : ordered) {
        // `number` counts the rows made so far, so the first gets no line above it: three displays
        // make two lines, and the rows are numbered 1 to 3.
        if (number > 0) {
            // indented from the leading edge, between rows only
            auto* indent = new QWidget(m_rowsBox);
            auto* indentLayout = row(indent, 0);
            indentLayout->setContentsMargins(10, 0, 0, 0);
            QWidget* divider = line(Qt::Horizontal, indent);
            // applyLook() has already run and won't come by again until the font or palette
            // changes, so a new line gets its colour here.
            paintLine(divider, palette());
            indentLayout->addWidget(divider);
            m_rowDividers.append(divider);
            layout->addWidget(indent);
        }
        auto* made = new DisplayNameRow(m_controller, display, ++number, m_rowsBox);
        made->setObjectName(QStringLiteral("displayNameRow%1").arg(number));
        m_rows.append(made);
        layout->addWidget(made);
    }
    m_rowsBox->setVisible(!ordered.isEmpty());
}

void SettingsView::refreshLayouts(Pane pane, const QString& id) {
    // made new for each visit and for each setup chosen, so nothing picked in it carries over
    if (pane != Pane::layouts) {
        if (m_manager)
            retire(m_manager);
        m_manager = nullptr;
        return;
    }
    // A refresh for the same setup keeps the manager and whatever the user is doing in it. For
    // another setup it is replaced, since a manager is made for one setup.
    if (LayoutManager* shown = m_manager.data()) {
        if (shown->setup() == id)
            return;
        retire(shown);
    }
    m_manager = new LayoutManager(m_controller, id, m_layoutsPane);
    m_manager->setObjectName(QStringLiteral("layoutManager"));
    m_layoutsPane->layout()->addWidget(m_manager);
    // A widget made after its parent is on screen starts out hidden, so it is shown here at once.
    m_manager->show();
}

void SettingsView::refreshGeneral() {
    const Controller& c = m_controller;
    m_automatic->setChecked(c.automatic());
    // Enabled shows the switch on and no button, waiting for approval shows it on with the button
    // to the autostart folder, and any other status shows it off with no button.
    m_login->setChecked(settings::loginSwitchOn(c.loginStatus()));
    m_approve->setVisible(settings::showsLoginApproval(c.loginStatus()));
    m_allowed->setVisible(c.trusted());
    m_allow->setVisible(!c.trusted());
    m_message->setText(c.message());
    m_message->setVisible(!c.message().isEmpty());
}

// Lays down the Tab order from top to bottom, across the panes. It runs on each refresh because
// the rows and the manager may have been replaced, and new widgets join at the end of the window's
// order. Controls that are hidden or disabled stay in the chain, and Tab passes over them.
void SettingsView::orderFocus() {
    QList<QWidget*> chain;
    for (QAbstractButton* paneButton : std::as_const(m_paneButtons))
        chain.append(paneButton);
    chain.append({m_picker, m_nameField, m_rename, m_identify});
    for (DisplayNameRow* displayRow : std::as_const(m_rows))
        chain.append({displayRow->field(), displayRow->saveButton()});
    chain.append({m_saveFirst, m_allowAccess, m_manage});
    if (m_manager) {
        // the manager's controls together, in the order it gave them
        QWidget* start = chain.constFirst();
        // Qt links the window's widgets in a ring, so one walk from the first pane button back to
        // itself meets each of them once. It has to finish before setTabOrder() is called below,
        // as that changes the very links it follows.
        for (QWidget* next = start->nextInFocusChain(); next != start; next = next->nextInFocusChain())
            if (m_manager->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus))
                chain.append(next);
    }
    chain.append({m_automatic, m_login, m_approve, m_allow});
    // Each call puts the second widget right after the first, so the pairs are linked from front
    // to back, each starting where the last one ended.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void SettingsView::selectSetup(const QString& key) {
    // The pick belongs to the view and the controller is not told of it, so no changed signal
    // would bring this refresh.
    m_selected = key;
    refresh();
}

void SettingsView::applyName() {
    // Taken once before the rename, so the lookup afterwards asks for the same setup. If that has
    // no profile, the field is emptied and Rename is disabled.
    const QString id = selectedID();
    m_controller.rename(id, m_nameField->text());
    // the stored name is trimmed and cut, and may differ from what was typed
    const std::optional<Profile> renamed = settings::profile(id, m_controller.profiles());
    m_nameField->setText(renamed ? renamed->name : QString());
    // Set here as well because setText() sends no signal when the text is the same. After typing
    // "Office" and having "Office" stored, the field does not change, yet the button has to go
    // off.
    m_rename->setEnabled(settings::canRename(m_nameField->text(), renamed));
}

} // namespace quillamore
