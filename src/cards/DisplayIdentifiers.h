#pragma once

#include "controller/DisplayOverlays.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QTimer;

namespace quillamore {

// One card: a display's number and name, on a window that never takes the focus or a click and that the
// window manager leaves alone (so it is on every workspace, above the other windows and in no taskbar).
class IdentifierCard final : public QWidget {
    Q_OBJECT
public:
    IdentifierCard(int number, const QString& name);

    int number() const { return m_number; }
    const QString& name() const { return m_name; }
    // The name as the card shows it: wrapped to its width, at most two lines, the second cut short with an
    // ellipsis when the name is longer.
    QStringList nameLines() const;

    // What the desk shows where the card stands, painted under its rounded corners so they blend into the
    // desk without a compositor; without one the corners show the window's shape edge as it is.
    void setBackdrop(const QPixmap& backdrop) { m_backdrop = backdrop; }
    const QPixmap& backdrop() const { return m_backdrop; }

    static constexpr QSize cardSize{260, 166};
    static constexpr double cornerRadius = 22;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont nameFont() const;
    QRectF contentRect() const;

    int m_number;
    QString m_name;
    QPixmap m_backdrop;
};

// The identification cards: one per display, centred in its visible area, for three seconds. Main thread
// only.
class DisplayIdentifiers final : public QObject, public DisplayOverlays {
    Q_OBJECT
public:
    explicit DisplayIdentifiers(QObject* parent = nullptr);
    ~DisplayIdentifiers() override;

    void show(const QList<Display>& displays, const QMap<QString, QString>& names) override;
    void dismiss() override;

    // The cards on screen, in desk order; empty when none.
    QList<IdentifierCard*> cards() const;
    // The pending removal of the cards on screen; nullptr when there are none. Each show has its own.
    QTimer* dismissal() const { return m_dismissal; }

    static constexpr int timeOnScreenMs = 3000;

    // Where a display's card stands in the global top-left space: centred in the visible frame, on whole
    // pixels.
    static QRect cardFrame(const Display& display);
    // The primary display's top-left in root coordinates (the top-left of the X screen, pixels): the
    // offset that lays the most displays' frames exactly onto screens Qt knows (`screens`, in root
    // pixels), the primary's own screen first; `fallback` when none fits the primary at all.
    static QPoint primaryOrigin(const QList<Display>& displays, const QList<QRect>& screens, QPoint fallback);

private:
    std::vector<std::unique_ptr<IdentifierCard>> m_cards;
    QTimer* m_dismissal = nullptr;
};

} // namespace quillamore
