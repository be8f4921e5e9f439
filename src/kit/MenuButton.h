#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class QPainter;
class QRectF;

namespace quillamore {

// A button the menu draws itself: Return and Space press it, arrow keys move the keyboard focus on, and
// disabled, whatever disabled it, it draws its text and symbols in the palette's disabled colours.
class MenuButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit MenuButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The look shared by every menu button: a ring while the keyboard is on it.
    void beginPaint(QPainter& painter) const;
    // `color` while enabled, the disabled ink (read on `background`, the window colour when none) else.
    QColor ink(const QColor& color) const;
    QColor ink(const QColor& color, const QColor& background) const;
    // The symbol in `color`, in the disabled ink while disabled, for this button's pixel ratio.
    QPixmap symbolPixmap(const QString& name, int size, const QColor& color) const;
    void paintFocusRing(QPainter& painter, const QRectF& shape, double radius) const;
    bool showsFocus() const;
};

} // namespace quillamore
