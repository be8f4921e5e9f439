/*
 * Paints a scaled picture of the displays and their windows, and lays one child widget over each
 * display for its number, focus and clicks. The setters and resizeEvent lead to syncBadges, which
 * matches the child widgets to the displays, while paintEvent draws everything beneath them. Both
 * work out the fit from the same displays and widget size, which keeps badges and drawn shapes
 * aligned. A click or Return on a badge goes through select to the handler, and the arrow keys go
 * through focusNeighbour.
 */
#include "kit/DisplayMap.h"

#include "kit/Colors.h"
#include "kit/Look.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace quillamore {
namespace {

constexpr double clipRadius = 12;
constexpr double dotSize = 1.4;
constexpr double displayRadius = 4;
constexpr double displayOutline = 1.3;
constexpr double windowRadius = 1.7;
constexpr double windowOutline = 0.75;
constexpr double barRadius = 1;
constexpr double badgePadding = 4;
constexpr double captionScale = 0.85;
constexpr double disabledOpacity = 0.55;
constexpr double darkRimOpacity = 0.10;

// Whole pixels that tile without gaps or overlaps between neighbouring displays.
QRect pixelArea(const QRectF& r) {
    // The edges are rounded, not the width. A display from 10.4 to 20.6 ends at 21, where its
    // neighbour starts; rounding its width of 10.2 to 10 would end it at 20 and leave a gap.
    const int left = static_cast<int>(std::lround(r.left()));
    const int top = static_cast<int>(std::lround(r.top()));
    const int right = static_cast<int>(std::lround(r.right()));
    const int bottom = static_cast<int>(std::lround(r.bottom()));
    return QRect(left, top, right - left, bottom - top);
}

QFont badgeFont(const QFont& font) {
    // Scaled from the widget's own font, so the badges follow a change of text size.
    return look::scaled(font, captionScale, QFont::Bold);
}

// White digits on a black circle, centred on `centre`.
void paintBadge(QPainter& p, const QPointF& centre, int number, const QFont& font, bool enabled) {
    const QString text = QString::number(number);
    const QFontMetricsF metrics(font, p.device());
    const double textWidth = metrics.horizontalAdvance(text);
    const double capHeight = metrics.capHeight();
    // The larger of the two measures sets the circle, so a number of two digits still fits. A text
    // 7 wide and 9 high gives a radius of 4.5 + 4 = 8.5.
    const double radius = std::max(textWidth, capHeight) / 2 + badgePadding;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Set before the circle and the digits are drawn, so both fade together.
    if (!enabled)
        p.setOpacity(disabledOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::black, 0.65));
    p.drawEllipse(centre, radius, radius);
    p.setFont(font);
    p.setPen(Qt::white);
    // on the baseline, so the digits' own height is centred rather than the line's
    p.drawText(QPointF(centre.x() - textWidth / 2, centre.y() + capHeight / 2), text);
    p.restore();
}

// A display as a button: a click anywhere on it, or Return or Space, picks it.
class BadgeButton final : public QAbstractButton {
public:
    explicit BadgeButton(QWidget* parent)
        : QAbstractButton(parent) {
        // Makes Qt repaint the button when the pointer enters or leaves, which the highlight in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Called again whenever the map changes, as buttons are reused: everything that depends on the
    // display has to be set here. The shape is in the map's coordinates, like the badge's area.
    void setBadge(const MapBadge& badge, const QRectF& shape) {
        m_badge = badge;
        m_shape = shape;
        // The button covers the whole mapped frame, a little more than the visible shape, so
        // clicks on the rim count too.
        setGeometry(pixelArea(badge.area));
        setAccessibleName(badgeAccessibleName(badge, true));
        setToolTip(badgeToolTip(badge));
        setObjectName(QStringLiteral("displayBadge%1").arg(badge.number));
        update();
    }
    const MapBadge& badge() const { return m_badge; }

    // Set by the map, which knows the order of the badges; the step is -1 for the previous one and
    // 1 for the next.
    std::function<void(int step)> moveFocus;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // draw in the map's coordinates
        p.translate(-QPointF(pos()));
        if (isEnabled() && (isDown() || underMouse())) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(Qt::white, isDown() ? 0.16 : 0.08));
            p.drawPath(look::roundedPath(m_shape, displayRadius));
        }
        // Drawn by hand because this paintEvent replaces the style's drawing, focus mark included.
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(look::roundedPath(m_shape.adjusted(0.5, 0.5, -0.5, -0.5), displayRadius));
        }
        paintBadge(p, m_badge.area.center(), m_badge.number, badgeFont(font()), isEnabled());
    }

    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // QAbstractButton handles Space by itself but leaves Return and Enter to its
            // subclasses.
            click();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            // The arrows are not passed to the base class, which would pick a neighbour by its
            // position on screen instead of by desk order.
            if (moveFocus)
                moveFocus(-1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (moveFocus)
                moveFocus(1);
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }

private:
    MapBadge m_badge;
    QRectF m_shape;
};

// A display's badge when nothing can be picked: a picture with a name for assistive technology.
class BadgePicture final : public QLabel {
public:
    explicit BadgePicture(QWidget* parent)
        : QLabel(parent) {
        // Lets the mouse through to the map, as if the badge were only painted on it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setBadge(const MapBadge& badge) {
        m_badge = badge;
        setGeometry(pixelArea(badge.area));
        setAccessibleName(badgeAccessibleName(badge, false));
        setObjectName(QStringLiteral("displayBadge%1").arg(badge.number));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.translate(-QPointF(pos()));
        paintBadge(p, m_badge.area.center(), m_badge.number, badgeFont(font()), true);
    }

private:
    MapBadge m_badge;
};

} // namespace

DisplayMap::DisplayMap(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DisplayMap::setContent(const QList<Display>& displays, const QList<SavedWindow>& windows) {
    // Callers may pass the same content repeatedly; without a change nothing is laid out or
    // painted again.
    if (displays == m_displays && windows == m_windows)
        return;
    m_displays = displays;
    m_windows = windows;
    syncBadges();
    update();
}

void DisplayMap::setNameRule(DisplayNameRule name) {
    m_name = std::move(name);
    // Names appear only in the badges' texts, so the map itself needs no repaint. Two rules cannot
    // be compared, so the badges are always refreshed.
    syncBadges();
}

void DisplayMap::setOnSelect(SelectHandler onSelect) {
    m_onSelect = std::move(onSelect);
    // Setting or clearing the handler changes the kind of badge, which syncBadges notices by
    // itself.
    syncBadges();
}

void DisplayMap::setCanSelect(bool canSelect) {
    if (canSelect == m_canSelect)
        return;
    m_canSelect = canSelect;
    syncBadges();
}

QSize DisplayMap::sizeHint() const {
    return QSize(320, 115);
}

QSize DisplayMap::minimumSizeHint() const {
    return QSize(80, 60);
}

void DisplayMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The badges' geometry comes from the scale, which depends on the widget's size.
    syncBadges();
}

// Works in a fixed order: drop badges of the wrong kind, match the number of badges to the
// displays, then give each badge its data. Since the last step overwrites everything that belongs
// to a display, it does not matter which display a reused badge stood for before.
void DisplayMap::syncBadges() {
    const bool buttons = static_cast<bool>(m_onSelect);
    const MapFit fit = MapFit::of(m_displays, QSizeF(size()));
    const QList<MapBadge> badges = mapBadges(fit, m_displays, m_name);

    // Retired badges are hidden now and deleted later: a handler may refresh the map from a badge's own
    // click, while that badge is still inside its mouse event.
    const auto retire = [](QWidget* badge) {
        badge->hide();
        // The name is cleared at once, so a search for a badge by name cannot find one that is
        // waiting for deletion.
        badge->setObjectName(QString());
        badge->deleteLater();
    };
    // A widget cannot turn from picture into button, so a change of kind replaces them all. The
    // casts further down rely on the list holding one kind only.
    if (buttons != m_badgesAreButtons) {
        for (QWidget* badge : std::as_const(m_badges))
            retire(badge);
        m_badges.clear();
        m_badgesAreButtons = buttons;
    }
    // Taken from the end: going from three displays to two retires the third badge and keeps the
    // first two, with their focus.
    while (m_badges.size() > badges.size())
        retire(m_badges.takeLast());
    while (m_badges.size() < badges.size()) {
        QWidget* badge = nullptr;
        if (buttons) {
            auto* button = new BadgeButton(this);
            // The id is read at the time of the click, because the button may stand for another
            // display by then.
            connect(button, &QAbstractButton::clicked, this, [this, button] { select(button->badge().id); });
            button->moveFocus = [this, button](int step) { focusNeighbour(button, step); };
            badge = button;
        } else {
            badge = new BadgePicture(this);
        }
        m_badges.append(badge);
        // A child added to a parent that is already visible stays hidden until it is shown.
        badge->setVisible(true);
    }

    // Badges come in desk order but the displays in the order given, so shapes are matched by id
    // and not by index.
    QHash<QString, QRectF> shapes;
    for (const Display& d : std::as_const(m_displays))
        shapes.insert(d.id, displayShape(fit, d));
    for (qsizetype i = 0; i < badges.size(); ++i) {
        if (buttons) {
            auto* button = static_cast<BadgeButton*>(m_badges[i]);
            button->setBadge(badges[i], shapes.value(badges[i].id));
            button->setEnabled(m_canSelect);
            if (m_canSelect)
                button->setCursor(Qt::PointingHandCursor);
            else
                button->unsetCursor();
        } else {
            static_cast<BadgePicture*>(m_badges[i])->setBadge(badges[i]);
        }
    }
}

void DisplayMap::select(const QString& displayId) const {
    if (m_onSelect && m_canSelect)
        m_onSelect(displayId);
}

void DisplayMap::focusNeighbour(QWidget* badge, int step) const {
    const qsizetype at = m_badges.indexOf(badge);
    // There is no wrapping round: with three badges, a step of 1 from index 2 gives 3 and the
    // focus stays where it is.
    const qsizetype to = at + step;
    if (at >= 0 && to >= 0 && to < m_badges.size())
        m_badges[to]->setFocus(Qt::OtherFocusReason);
}

void DisplayMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(rect());
    const QPainterPath card = look::roundedPath(whole, clipRadius);

    QLinearGradient gradient(whole.topLeft(), whole.bottomRight());
    gradient.setColorAt(0, mapBackgroundStart());
    gradient.setColorAt(1, mapBackgroundEnd());
    p.fillPath(card, gradient);

    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, 0.13));
    for (const QPointF& corner : dotGrid(whole.size())) {
        const QRectF dot(corner, QSizeF(dotSize, dotSize));
        // the few dots the rounded corners would cut are left out
        if (card.contains(dot))
            p.drawEllipse(dot);
    }

    // On a dark window the card's own dark edge would fade into it; a faint light rim keeps its shape.
    if (isDark(palette())) {
        p.setPen(QPen(withAlpha(Qt::white, darkRimOpacity), 1));
        p.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width so the line stays within the widget; the radius shrinks
        // by the same half to keep the curves parallel.
        p.drawPath(look::roundedPath(whole.adjusted(0.5, 0.5, -0.5, -0.5), clipRadius - 0.5));
    }

    const MapFit fit = MapFit::of(m_displays, whole.size());
    for (const Display& display : std::as_const(m_displays)) {
        // The windows take the colour of their display, so it is chosen once here.
        const QColor c = display.primary ? mint() : mapOtherDisplay();
        const QPainterPath shape = look::roundedPath(displayShape(fit, display), displayRadius);
        p.setPen(QPen(withAlpha(c, 0.90), displayOutline));
        p.setBrush(withAlpha(c, 0.15));
        p.drawPath(shape);

        // Windows are cut at the display's rounded edge by path geometry rather than a clip, which
        // the raster engine would draw without antialiasing.
        QPainterPathStroker stroker;
        stroker.setWidth(windowOutline);
        stroker.setJoinStyle(Qt::MiterJoin);
        for (const SavedWindow& window : std::as_const(m_windows)) {
            if (window.display != display.id)
                continue;
            const std::optional<QRectF> wr = windowShape(fit, window);
            if (!wr)
                continue;
            QPainterPath body = look::roundedPath(*wr, windowRadius);
            // The outline is turned into a filled shape so that it can be cut like the body.
            // Stroking the cut body instead would draw a line along the display's edge, where the
            // window really goes on.
            QPainterPath outline = stroker.createStroke(body);
            // The outline reaches further out than the body, so its bounds decide. Windows wholly
            // inside skip the costlier intersection.
            if (!shape.contains(outline.boundingRect())) {
                body = body.intersected(shape);
                outline = outline.intersected(shape);
            }
            p.fillPath(body, withAlpha(c, 0.11));
            p.fillPath(outline, withAlpha(c, 0.45));
        }

        // Drawn after the windows, so a window at the top of the display does not cover the bar.
        if (display.primary) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(mint(), 0.80));
            p.drawRoundedRect(primaryBar(displayShape(fit, display)), barRadius, barRadius);
        }
    }
}

} // namespace quillamore
