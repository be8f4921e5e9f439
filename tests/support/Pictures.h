#pragma once

// What the picture programs share: the pixel ratio and file name of a picture, and a widget drawn
// into one.

#include <QApplication>
#include <QImage>
#include <QString>
#include <QTextStream>
#include <QWidget>

namespace quillamore::pictures {

// Drawn at the screen's pixel ratio when the desktop is scaled (QT_SCALE_FACTOR=1.5 makes the "@1.5x"
// pictures), else at 2.
inline qreal ratio() {
    const qreal screen = qApp->devicePixelRatio();
    return screen > 1 ? screen : 2;
}

inline QString fileName(const QString& name) {
    const qreal screen = qApp->devicePixelRatio();
    return screen > 1 ? QStringLiteral("%1@%2x.png").arg(name).arg(screen) : name + QStringLiteral(".png");
}

// The widget on a transparent ground, saved as a PNG; says on stdout whether it was.
inline bool save(QWidget& widget, const QString& path,
                 QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren) {
    const qreal r = ratio();
    QImage image(QSize(qRound(widget.width() * r), qRound(widget.height() * r)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(r);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), flags);
    const bool saved = image.save(path);
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << '\n';
    return saved;
}

} // namespace quillamore::pictures
