#pragma once

#include <QAbstractButton>

class QPainter;
class QRectF;

namespace quillamore {

// A button the menu draws itself: Return and Space press it, arrow keys move the keyboard focus on, and
// it fades when disabled, whatever disabled it.
class MenuButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit MenuButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The look shared by every menu button: faded when disabled, a ring while the keyboard is on it.
    void beginPaint(QPainter& painter) const;
    void paintFocusRing(QPainter& painter, const QRectF& shape, double radius) const;
    bool showsFocus() const;
};

} // namespace quillamore
