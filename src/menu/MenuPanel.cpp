#include "menu/MenuPanel.h"

#include "kit/Colors.h"
#include "kit/Look.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace quillamore {

namespace {

// Room for the shadow around the rounded panel: more below, as if lit from above.
const QMargins shadowMargins{8, 5, 8, 11};
constexpr int shadowOffsetY = 3;
// Keeps the content and its scroll bar off the round corners.
const QMargins padding{3, 7, 3, 7};
constexpr int border = 1;

} // namespace

MenuPanel::MenuPanel(const MenuPlacement& placement, const QRect& primaryRoot, bool translucent,
                     QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_placement(placement)
    , m_primaryRoot(primaryRoot)
    , m_translucent(translucent)
    , m_chrome((translucent ? shadowMargins : QMargins(border, border, border, border)) + padding)
    , m_content(content)
    , m_scroll(new QScrollArea(this)) {
    if (translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Quillamore menu"));
    setAccessibleName(tr("Quillamore menu"));

    m_scroll->setFrameShape(QFrame::NoFrame);
    // a frame around the content, not a stop of its own for the keyboard
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(content);
    // the panel paints the background; the scroll area and the content lie on it
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_chrome);
    layout->setSpacing(0);
    layout->addWidget(m_scroll);

    applyFrame(frameFor(MenuPlacement::assumedContentHeight));
}

QRect MenuPanel::frameFor(double contentHeight) const {
    return rootFromScreen(m_placement.frame(contentHeight + m_chrome.top() + m_chrome.bottom()),
                          m_primaryRoot);
}

QRect MenuPanel::panelRect() const {
    if (!m_translucent)
        return rect();
    return rect().marginsRemoved(shadowMargins);
}

void MenuPanel::fitContentHeight(int height) {
    // the panel as context: a panel that is gone by then never runs this
    QTimer::singleShot(0, this, [this, height] {
        if (m_closed || height <= 0)
            return;
        applyFrame(frameFor(height));
    });
}

int MenuPanel::measuredContentHeight() const {
    const int width = m_scroll->viewport()->width();
    if (m_content->hasHeightForWidth() && width > 0)
        return m_content->heightForWidth(width);
    return m_content->sizeHint().height();
}

void MenuPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first measure, once the content has the panel's width, taken when it is applied: the width may
    // change meanwhile (a scroll bar for the assumed height goes), and with it the height of wrapped text.
    QTimer::singleShot(0, this, [this] {
        const int height = measuredContentHeight();
        if (!m_closed && height > 0)
            applyFrame(frameFor(height));
    });
}

void MenuPanel::applyFrame(const QRect& frame) {
    if (frame != geometry())
        setGeometry(frame);
}

void MenuPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor window = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    const bool dark = isDark(palette());

    if (!m_translucent) {
        // cut to shape by the mask; the border keeps the edge visible on a background of the same colour
        painter.fillRect(rect(), window);
        painter.setPen(QPen(look::mix(window, text, dark ? 0.30 : 0.25), border));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(look::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius));
        return;
    }

    const QRectF panel = panelRect();
    // the soft shadow: rings that add up towards the panel's edge
    painter.setPen(Qt::NoPen);
    const int rings = shadowMargins.left();
    for (int ring = rings; ring >= 1; --ring) {
        const double opacity = (dark ? 0.05 : 0.028) * (1.0 - double(ring - 1) / rings);
        painter.setBrush(withAlpha(Qt::black, opacity));
        painter.drawPath(look::roundedPath(
            panel.translated(0, shadowOffsetY).adjusted(-ring, -ring, ring, ring), radius + ring));
    }
    // Solid: without a blur behind it, anything see-through shows the edges of the windows beneath as
    // stray lines across the menu.
    painter.setBrush(window);
    painter.drawPath(look::roundedPath(panel, radius));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(dark ? withAlpha(Qt::white, 0.16) : withAlpha(Qt::black, 0.16), border));
    painter.drawPath(look::roundedPath(panel.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

void MenuPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuPanel::mousePressEvent(QMouseEvent* event) {
    // a pop-up sees every press while it is open; QWidget closes it on one outside it
    if (!rect().contains(event->position().toPoint()))
        emit pressedOutside(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void MenuPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || m_closed)
        return;
    m_closed = true;
    emit closed();
}

void MenuPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_translucent) {
        // an opaque window has no see-through corners: the mask cuts them off
        const QPainterPath path = look::roundedPath(QRectF(rect()), radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

} // namespace quillamore
