#include "notice/RestoreNoticeDialog.h"

#include "kit/Icons.h"
#include "kit/Look.h"
#include "kit/SymbolLabel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillamore {

namespace {

// Gaps in device-independent pixels, close to what current GNOME and KDE dialogs use.
constexpr int windowMargin = 20;
constexpr int iconGap = 16;
constexpr int headlineGap = 6;
constexpr int formGap = 14;
constexpr int buttonGap = 20;
constexpr int rowBottomGap = 8;
constexpr int labelHeight = 18;
constexpr int destinationHeight = 28;
constexpr int labelInset = 2;
constexpr int scrollerGap = 6;
// The text column is as wide as its longest line up to this many average characters, so a sentence
// wraps into even lines rather than leaving a single word below.
constexpr int textColumnCharacters = 60;

bool isReturn(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A step below the body text, never below what the desktop calls readable.
QFont captionFont(const QFont& base) {
    const QFont smallest = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    QFont font = look::scaled(base, 0.85);
    if (font.pointSizeF() > 0 && smallest.pointSizeF() > 0 && smallest.pointSizeF() <= base.pointSizeF())
        font.setPointSizeF(std::max(font.pointSizeF(), smallest.pointSizeF()));
    return font;
}

// A one-line caption that elides at the tail to the width it gets; the full text stays in its tool tip
// and accessible name.
class CaptionLabel final : public QLabel {
public:
    CaptionLabel(const QString& text, QWidget* parent)
        : QLabel(parent)
        , m_fullText(text) {
        setTextFormat(Qt::PlainText);
        setToolTip(text);
        setAccessibleName(text);
        // a role, not a colour: a later palette change (light to dark) reaches the label by itself
        setForegroundRole(QPalette::PlaceholderText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setContentsMargins(labelInset, 0, labelInset, 0);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    void elide() {
        const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, contentsRect().width());
        if (shown != text())
            setText(shown);
    }

    QString m_fullText;
};

// A destination box that elides a long display name at the tail instead of cutting it off under the arrow.
class DestinationBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // the styles draw the label one pixel in from either side of the field
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

RestoreNoticeWindow::RestoreNoticeWindow(const RestoreNotice& notice, bool canRestore, QWidget* parent)
    : QDialog(parent)
    , m_notice(notice)
    , m_canRestore(canRestore) {
    setObjectName(QStringLiteral("restoreNotice"));
    setWindowTitle(QStringLiteral("Quillamore"));
    setAccessibleName(notice.title);
    setAccessibleDescription(noticeDialog::informativeText(notice, canRestore));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(windowMargin, windowMargin, windowMargin, windowMargin);
    outer->setSpacing(buttonGap);
    // an alert has one right size: the one its content asks for
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* top = new QHBoxLayout;
    top->setSpacing(iconGap);
    outer->addLayout(top);

    const int iconSize = std::max(48, style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this));
    // the program's own mark, as an alert shows the application it speaks for
    auto* icon = new SymbolLabel(this);
    icon->setObjectName(QStringLiteral("noticeIcon"));
    icon->setMark(iconSize);
    top->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    top->addLayout(column);

    addHeader(column);
    if (noticeDialog::hasForm(notice))
        addForm(column);
    addButtons(outer);
}

int RestoreNoticeWindow::textColumnWidth(const QFont& headline, const QString& text) const {
    // the text lines up with the destination boxes below it
    if (noticeDialog::hasForm(m_notice))
        return noticeDialog::formWidth;
    int longest = QFontMetrics(headline).horizontalAdvance(m_notice.title);
    for (const QString& line : text.split(u'\n'))
        longest = std::max(longest, fontMetrics().horizontalAdvance(line));
    const int widest =
        std::max(noticeDialog::formWidth, fontMetrics().averageCharWidth() * textColumnCharacters);
    // a pixel more than the advance keeps the word wrap from breaking a line that just fits
    return std::clamp(longest + 1, noticeDialog::formWidth, widest);
}

void RestoreNoticeWindow::addHeader(QVBoxLayout* column) {
    const QFont headline = look::scaled(font(), 1.15, QFont::Bold);
    const QString informative = noticeDialog::informativeText(m_notice, m_canRestore);
    const int width = textColumnWidth(headline, informative);

    auto* title = new QLabel(m_notice.title, this);
    title->setObjectName(QStringLiteral("noticeTitle"));
    // names inside the texts are the user's own and are shown as they are
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFixedWidth(width);
    title->setFont(headline);
    column->addWidget(title);
    column->addSpacing(headlineGap);

    auto* text = new QLabel(informative, this);
    text->setObjectName(QStringLiteral("noticeText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFixedWidth(width);
    column->addWidget(text);
}

void RestoreNoticeWindow::addForm(QVBoxLayout* column) {
    const QList<QString> preselected = noticeDialog::preselection(m_notice);
    const QFont caption = captionFont(font());
    const int rows = static_cast<int>(m_notice.saved.size());

    auto* form = new QScrollArea(this);
    form->setObjectName(QStringLiteral("noticeForm"));
    form->setFrameShape(QFrame::NoFrame);
    form->setFocusPolicy(Qt::NoFocus); // Tab goes from one destination to the next, not to the frame
    form->setWidgetResizable(true);
    form->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* document = new QWidget(form);
    auto* rowsLayout = new QVBoxLayout(document);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);

    QList<QWidget*> rowWidgets;
    // a desktop font too large for the usual row gets taller rows under the same height limit
    int rowHeight = noticeDialog::rowHeight;
    for (int j = 0; j < rows; ++j) {
        const QString number = QString::number(j + 1);
        auto* row = new QWidget(document);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, rowBottomGap);
        rowLayout->setSpacing(0);

        auto* label = new CaptionLabel(noticeDialog::rowLabel(j, m_notice.saved[j]), row);
        label->setObjectName(QStringLiteral("savedDisplay") + number);
        label->setFont(caption);
        label->setFixedHeight(std::max(labelHeight, QFontMetrics(caption).height()));
        rowLayout->addWidget(label);

        auto* destination = new DestinationBox(row);
        destination->setObjectName(QStringLiteral("destination") + number);
        destination->setAccessibleName(tr("Destination for ") + label->toolTip());
        // a long display name must not widen the form past its width; the box elides instead
        destination->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        destination->setMinimumContentsLength(12);
        for (int k = 0; k < m_notice.connected.size(); ++k)
            destination->addItem(noticeDialog::itemText(k, m_notice.connected[k]), m_notice.connected[k].id);
        destination->setCurrentIndex(std::max(0, destination->findData(preselected.value(j))));
        destination->setFixedHeight(std::max(destinationHeight, destination->sizeHint().height()));
        rowLayout->addWidget(destination);
        rowLayout->addStretch();

        rowHeight = std::max(rowHeight, label->height() + destination->height() + rowBottomGap);
        rowsLayout->addWidget(row);
        rowWidgets.append(row);
        m_destinations.append(destination);
    }
    for (QWidget* row : rowWidgets)
        row->setFixedHeight(rowHeight);
    const int visibleHeight = rowHeight == noticeDialog::rowHeight
                                  ? noticeDialog::visibleHeight(rows)
                                  : std::min(rowHeight * rows, noticeDialog::largestVisibleHeight);
    // keep the boxes off the scroller when there is one
    if (rowHeight * rows > visibleHeight)
        rowsLayout->setContentsMargins(0, 0, scrollerGap, 0);

    form->setWidget(document);
    document->setAutoFillBackground(false); // the form draws no background of its own
    form->viewport()->setAutoFillBackground(false);
    form->setFixedWidth(noticeDialog::formWidth);
    form->setFixedHeight(visibleHeight);

    column->addSpacing(formGap);
    column->addWidget(form, 0, Qt::AlignLeft);
}

void RestoreNoticeWindow::addButtons(QVBoxLayout* outer) {
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("noticeButtons"));

    auto* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* action = buttons->addButton(noticeDialog::actionText(m_notice), QDialogButtonBox::AcceptRole);
    action->setObjectName(QStringLiteral("actionButton"));
    action->setEnabled(noticeDialog::actionEnabled(m_notice, m_canRestore));

    m_buttons = {cancel, action};
    for (QPushButton* button : m_buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(action, &QPushButton::clicked, this, [this] {
        m_actionChosen = true;
        accept();
    });
    outer->addWidget(buttons);
}

RestoreChoice RestoreNoticeWindow::choice() const {
    QList<QVariant> chosen;
    chosen.reserve(m_destinations.size());
    for (const QComboBox* destination : m_destinations)
        chosen.append(destination->currentData());
    return noticeDialog::answer(m_notice, m_canRestore, m_actionChosen, chosen);
}

bool RestoreNoticeWindow::eventFilter(QObject* watched, QEvent* event) {
    // a focused button would otherwise answer Return on some desktops
    if (isReturn(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void RestoreNoticeWindow::keyPressEvent(QKeyEvent* event) {
    // Return and Enter choose nothing: an answer takes a click, or Space on a focused button
    if (isReturn(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RestoreNoticeWindow::showEvent(QShowEvent* event) {
    // the button box makes its first accepting button the default as it is shown; here neither is
    for (QPushButton* button : m_buttons)
        button->setDefault(false);
    QDialog::showEvent(event);
}

RestoreNoticeDialog::RestoreNoticeDialog(QWidget* parent)
    : m_parent(parent) {}

RestoreChoice RestoreNoticeDialog::present(const RestoreNotice& notice, bool canRestore) {
    RestoreNoticeWindow window(notice, canRestore, m_parent);
    window.exec();
    return window.choice();
}

} // namespace quillamore
