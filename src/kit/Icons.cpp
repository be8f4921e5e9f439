#include "kit/Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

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

QIcon icon(const QString& name, const QColor& color) {
    QIcon result;
    for (const int size : {16, 20, 24, 32})
        for (const qreal ratio : {1.0, 2.0})
            result.addPixmap(pixmap(name, size, color, ratio));
    return result;
}

QIcon trayIcon() {
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48, 64})
        for (const qreal ratio : {1.0, 2.0})
            result.addPixmap(render(QStringLiteral("quillamore-tray"), size, std::nullopt, ratio));
    return result;
}

QPixmap mark(int size, qreal devicePixelRatio) {
    return render(QStringLiteral("quillamore-tray"), size, std::nullopt, devicePixelRatio);
}

} // namespace icons

} // namespace quillamore
