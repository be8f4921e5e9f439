#include "kit/Icons.h"

#include "kit/ControlParts.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>
#include <optional>

// The icons live in this static library; naming their initialiser keeps the linker from dropping it.
static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace quillamore {

namespace icons {

namespace {

QString pathOf(const QString& name) {
    static const bool ready = (initIconResources(), true);
    (void)ready;
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

QSvgRenderer* renderer(const QString& name) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto found = renderers.find(name);
    if (found == renderers.end()) {
        const QString path = pathOf(name);
        auto made = QFile::exists(path) ? std::make_shared<QSvgRenderer>(path) : nullptr;
        found = renderers.insert(name, made && made->isValid() ? made : nullptr);
    }
    return found->get();
}

// Without a colour the drawing keeps its own.
QPixmap render(const QString& name, int size, const std::optional<QColor>& color, qreal devicePixelRatio) {
    QSvgRenderer* svg = renderer(name);
    if (!svg || size <= 0)
        return {};
    const QString key = QStringLiteral("quillamore-icon:%1:%2:%3:%4")
                            .arg(name)
                            .arg(size)
                            .arg(color ? color->name(QColor::HexArgb) : QStringLiteral("own"))
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter, QRectF(0, 0, pixels, pixels));
        if (color) {
            // keep the drawing's coverage, take the colour asked for
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), *color);
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    return render(name, size, color, devicePixelRatio);
}

QPixmap pixmap(const QString& name, int size, const std::optional<QColor>& color, QIcon::Mode mode,
               const QPalette& palette, qreal devicePixelRatio) {
    if (mode != QIcon::Disabled)
        return render(name, size, color, devicePixelRatio);
    if (color)
        return render(name, size, controls::disabledInk(palette), devicePixelRatio);
    const QPixmap own = render(name, size, std::nullopt, devicePixelRatio);
    if (own.isNull())
        return own;
    QPixmap faded(own.size());
    faded.setDevicePixelRatio(devicePixelRatio);
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.45);
    painter.drawPixmap(0, 0, own);
    return faded;
}

namespace {

// Qt 6.8 began to hand QIconEngine::scaledPixmap its size in device-independent pixels; earlier ones
// hand it device pixels. Nothing in the API says which, so ask the Qt we run on, once: a build for one
// release runs on the next.
class SizeProbe final : public QIconEngine {
public:
    explicit SizeProbe(QSize* asked)
        : m_asked(asked) {}
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        *m_asked = size;
        return {};
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal) override {
        *m_asked = size;
        return {};
    }
    QIconEngine* clone() const override { return new SizeProbe(m_asked); }

private:
    QSize* m_asked;
};

bool scaledSizeCountsDevicePixels() {
    static const bool devicePixels = [] {
        QSize asked;
        QIcon(new SizeProbe(&asked)).pixmap(QSize(10, 10), 2.0);
        return asked.width() == 20;
    }();
    return devicePixels;
}

// The side, in device-independent pixels, of what scaledPixmap is asked for.
int scaledPixmapSide(const QSize& size, qreal scale) {
    const int side = std::min(size.width(), size.height());
    if (!scaledSizeCountsDevicePixels() || scale <= 0)
        return std::max(1, side);
    return std::max(1, qRound(side / scale));
}

// Draws the mark when it is asked for, at the size and pixel ratio asked, so it is sharp at 1.25 or 1.5 and
// on a screen it moved to; disabled in the application's palette.
class MarkEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        painter->drawPixmap(
            QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side),
            drawn(side, mode, ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return drawn(std::max(1, std::min(size.width(), size.height())), mode, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        scale = scale > 0 ? scale : 1.0;
        return drawn(scaledPixmapSide(size, scale), mode, scale);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    // Those who copy an icon's pixmaps out (a tray that speaks D-Bus) ask for these.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    QIconEngine* clone() const override { return new MarkEngine; }
    QString key() const override { return QStringLiteral("quillamore-symbol"); }
    bool isNull() override { return renderer(markName()) == nullptr; }

private:
    static QPixmap drawn(int side, QIcon::Mode mode, qreal ratio) {
        return icons::pixmap(markName(), side, std::nullopt, mode, QGuiApplication::palette(), ratio);
    }
};

} // namespace

QIcon trayIcon() {
    return QIcon(new MarkEngine);
}

QPixmap mark(int size, qreal devicePixelRatio) {
    return render(markName(), size, std::nullopt, devicePixelRatio);
}

QString markName() {
    return QStringLiteral("quillamore-tray");
}

} // namespace icons

} // namespace quillamore
