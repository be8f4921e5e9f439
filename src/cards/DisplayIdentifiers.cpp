#include "cards/DisplayIdentifiers.h"

#include "kit/Colors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillamore {

namespace {

constexpr double margin = 18;
// between the number's baseline and the top of the name
constexpr double gap = 12;
constexpr double largestNumber = 76; // pixels
constexpr QChar ellipsis(0x2026);

QPainterPath cardShape(const QRectF& bounds) {
    QPainterPath path;
    path.addRoundedRect(bounds, IdentifierCard::cornerRadius, IdentifierCard::cornerRadius);
    return path;
}

struct Look {
    QColor top;
    QColor bottom;
    QColor border;
    QColor highlight;
    QColor number;
    QColor name;
};

// Dark: the program's deep pine with white text. Light: a near-white card with the number in pine, so it
// reads as one of the desktop's own light surfaces.
Look lookFor(const QPalette& palette) {
    if (isDark(palette))
        return {QColor::fromRgbF(0.10f, 0.27f, 0.245f),
                QColor::fromRgbF(0.065f, 0.185f, 0.17f),
                withAlpha(mint(), 0.38),
                withAlpha(Qt::white, 0.10),
                Qt::white,
                withAlpha(Qt::white, 0.82)};
    return {QColor::fromRgbF(1.0f, 1.0f, 1.0f),
            QColor::fromRgbF(0.935f, 0.965f, 0.952f),
            withAlpha(pine(), 0.42),
            withAlpha(Qt::white, 0.9),
            QColor::fromRgbF(0.11f, 0.36f, 0.30f),
            QColor::fromRgbF(0.17f, 0.21f, 0.20f)};
}

// The screen whose pixels hold the root point, with its area in root pixels; Qt keeps a screen's origin
// and scales only its size.
QScreen* screenAtRoot(QPoint rootPoint, QRect* rootArea) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const QRect area(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        if (area.contains(rootPoint)) {
            *rootArea = area;
            return screen;
        }
    }
    return nullptr;
}

// Qt places windows in device-independent pixels: from a screen's origin on, root pixels shrink by its
// ratio. The card keeps its size in those pixels, so it is centred on the same spot.
QRect placeInQt(const QRect& root) {
    QRect area;
    QScreen* screen = screenAtRoot(root.center(), &area);
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    if (ratio == 1.0)
        return root;
    const QPointF centre =
        QPointF(area.topLeft()) + (QRectF(root).center() - QPointF(area.topLeft())) / ratio;
    const QSize size = IdentifierCard::cardSize;
    return QRect(QPoint(int(std::lround(centre.x() - size.width() / 2.0)),
                        int(std::lround(centre.y() - size.height() / 2.0))),
                 size);
}

// What the desk shows under a card about to stand at `root`; nothing when it cannot be had as the card's
// own pixels (a scaled screen, a failed grab).
QPixmap deskUnder(const QRect& root) {
    QRect area;
    QScreen* screen = screenAtRoot(root.center(), &area);
    if (!screen || screen->devicePixelRatio() != 1.0)
        return {};
    // Qt takes the desk's pixels relative to the screen it is asked through
    const QPoint local = root.topLeft() - area.topLeft();
    QPixmap grabbed = screen->grabWindow(0, local.x(), local.y(), root.width(), root.height());
    if (grabbed.size() != root.size())
        return {};
    return grabbed;
}

} // namespace

// --- the card

IdentifierCard::IdentifierCard(int number, const QString& name)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput)
    , m_number(number)
    , m_name(name.trimmed()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(cardSize);
    // The window is the card's shape, so no square corner ever shows, with or without a compositor; the
    // backdrop smooths the edge inside it.
    setMask(QRegion(cardShape(QRectF(rect())).toFillPolygon().toPolygon()));
    setAccessibleName(QString::number(number) + QStringLiteral(" · ") + m_name);
}

QFont IdentifierCard::nameFont() const {
    QFont font = this->font();
    font.setWeight(QFont::Medium);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.5);
    else
        font.setPixelSize(int(std::lround(font.pixelSize() * 1.5)));
    return font;
}

QRectF IdentifierCard::contentRect() const {
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

QStringList IdentifierCard::nameLines() const {
    QStringList lines;
    if (m_name.isEmpty())
        return lines;
    const QFont font = nameFont();
    const QFontMetricsF metrics(font);
    const double width = contentRect().width();
    QTextLayout layout(m_name, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // the rest of the name on the second line, cut short when it does not fit, the ellipsis right
            // after the last letter
            const QString rest = m_name.mid(line.textStart()).simplified();
            QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
            if (cut != rest && cut.endsWith(ellipsis)) {
                cut.chop(1);
                while (!cut.isEmpty() && cut.back().isSpace())
                    cut.chop(1);
                cut.append(ellipsis);
            }
            lines.append(cut);
            break;
        }
        lines.append(m_name.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void IdentifierCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void IdentifierCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Look look = lookFor(palette());

    if (!m_backdrop.isNull())
        painter.drawPixmap(rect(), m_backdrop);
    else
        painter.fillRect(rect(), look.bottom);

    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = cardShape(bounds);
    QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    painter.fillPath(shape, fill);
    // a faint light along the inside of the top edge gives the card some depth
    painter.save();
    painter.setClipPath(shape);
    painter.setPen(QPen(look.highlight, 1));
    painter.drawPath(cardShape(bounds.adjusted(1, 1, -1, 0)));
    painter.restore();
    painter.setPen(QPen(look.border, 1));
    painter.drawPath(shape);

    // The number takes the room the name leaves; the two are centred together.
    const QRectF content = contentRect();
    const QStringList lines = nameLines();
    const QFont names = nameFont();
    const QFontMetricsF nameMetrics(names);
    const double nameHeight =
        lines.isEmpty()
            ? 0
            : nameMetrics.ascent() + (lines.size() - 1) * nameMetrics.lineSpacing() + nameMetrics.descent();
    const QString number = QString::number(m_number);
    QFont numbers = font();
    numbers.setWeight(QFont::DemiBold);
    const double room = content.height() - (lines.isEmpty() ? 0 : nameHeight + gap);
    QRectF digits;
    for (double size = largestNumber; size >= 12; size -= 2) {
        numbers.setPixelSize(int(size));
        digits = QFontMetricsF(numbers).tightBoundingRect(number);
        if (digits.height() <= room && digits.width() <= content.width())
            break;
    }
    const double block = digits.height() + (lines.isEmpty() ? 0 : gap + nameHeight);
    const double top = content.top() + (content.height() - block) / 2;

    painter.setFont(numbers);
    painter.setPen(look.number);
    const double baseline = top - digits.top();
    painter.drawText(QPointF(content.center().x() - digits.width() / 2 - digits.left(), baseline), number);

    painter.setFont(names);
    painter.setPen(look.name);
    double lineBaseline = top + digits.height() + gap + nameMetrics.ascent();
    for (const QString& line : lines) {
        const double width = nameMetrics.horizontalAdvance(line);
        painter.drawText(QPointF(content.center().x() - width / 2, lineBaseline), line);
        lineBaseline += nameMetrics.lineSpacing();
    }
}

// --- the cards

DisplayIdentifiers::DisplayIdentifiers(QObject* parent)
    : QObject(parent) {}

DisplayIdentifiers::~DisplayIdentifiers() {
    dismiss();
}

QRect DisplayIdentifiers::cardFrame(const Display& display) {
    const QSize size = IdentifierCard::cardSize;
    const double left = display.visible.x + display.visible.width / 2 - size.width() / 2.0;
    const double top = display.visible.y + display.visible.height / 2 - size.height() / 2.0;
    return QRect(QPoint(int(std::lround(left)), int(std::lround(top))), size);
}

QPoint DisplayIdentifiers::primaryOrigin(const QList<Display>& displays, const QList<QRect>& screens,
                                         QPoint fallback) {
    const auto primary = std::find_if(displays.cbegin(), displays.cend(),
                                      [](const Display& display) { return display.primary; });
    if (primary == displays.cend())
        return fallback;
    const auto pixels = [](const Rect& r) {
        return QRect(int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)),
                     int(std::lround(r.height)));
    };
    const QRect primaryFrame = pixels(primary->frame);
    QPoint best = fallback;
    qsizetype bestFits = 0;
    for (const QRect& screen : screens) {
        if (screen.size() != primaryFrame.size())
            continue;
        const QPoint candidate = screen.topLeft() - primaryFrame.topLeft();
        const qsizetype fits = std::count_if(displays.cbegin(), displays.cend(), [&](const Display& display) {
            return screens.contains(pixels(display.frame).translated(candidate));
        });
        if (fits > bestFits) {
            best = candidate;
            bestFits = fits;
        }
    }
    return best;
}

void DisplayIdentifiers::show(const QList<Display>& displays, const QMap<QString, QString>& names) {
    // A card still up covers the desk it would grab: the next one in its place keeps its backdrop.
    std::vector<std::pair<QRect, QPixmap>> backdrops;
    for (const auto& card : m_cards)
        backdrops.emplace_back(card->geometry(), card->backdrop());
    dismiss();

    // The displays are in the global top-left space, whose origin is the primary's top-left; Qt places
    // windows in root coordinates, so a card moves by where the primary starts in the root. Qt's primary
    // screen goes first, so it wins when two offsets fit equally well.
    QList<QRect> screens;
    QScreen* primaryScreen = QGuiApplication::primaryScreen();
    QList<QScreen*> ordered = QGuiApplication::screens();
    std::stable_partition(ordered.begin(), ordered.end(),
                          [&](QScreen* screen) { return screen == primaryScreen; });
    for (QScreen* screen : ordered)
        screens.append(
            QRect(screen->geometry().topLeft(), screen->geometry().size() * screen->devicePixelRatio()));
    const QPoint origin =
        primaryOrigin(displays, screens, primaryScreen ? primaryScreen->geometry().topLeft() : QPoint());

    const QList<Display> inDeskOrder = Display::ordered(displays);
    for (qsizetype i = 0; i < inDeskOrder.size(); ++i) {
        const Display& display = inDeskOrder.at(i);
        auto card = std::make_unique<IdentifierCard>(int(i + 1), names.value(display.id, display.name));
        const QRect root = cardFrame(display).translated(origin);
        const QRect placed = placeInQt(root);
        const auto kept = std::find_if(backdrops.cbegin(), backdrops.cend(),
                                       [&](const auto& backdrop) { return backdrop.first == placed; });
        card->setBackdrop(kept != backdrops.cend() && !kept->second.isNull() ? kept->second
                                                                             : deskUnder(root));
        card->setGeometry(placed);
        card->show();
        m_cards.push_back(std::move(card));
    }
    if (m_cards.empty())
        return;

    m_dismissal = new QTimer(this);
    m_dismissal->setSingleShot(true);
    // never early: the cards stay their full three seconds
    m_dismissal->setTimerType(Qt::PreciseTimer);
    m_dismissal->setInterval(timeOnScreenMs);
    connect(m_dismissal, &QTimer::timeout, this, &DisplayIdentifiers::dismiss);
    m_dismissal->start();
}

void DisplayIdentifiers::dismiss() {
    if (m_dismissal) {
        m_dismissal->stop();
        // this may run inside the timer's own signal
        m_dismissal->deleteLater();
        m_dismissal = nullptr;
    }
    for (const auto& card : m_cards)
        card->hide();
    m_cards.clear();
}

QList<IdentifierCard*> DisplayIdentifiers::cards() const {
    QList<IdentifierCard*> shown;
    for (const auto& card : m_cards)
        shown.append(card.get());
    return shown;
}

} // namespace quillamore
