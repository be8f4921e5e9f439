#pragma once

#include <QCheckBox>

namespace quillamore {

// An on/off switch: a check box drawn as a sliding knob in the desktop's palette, so it keeps the check
// box's keyboard handling (Space) and is announced as a check box. It shows no text; the accessible name
// says what it switches.
class Switch final : public QCheckBox {
    Q_OBJECT

public:
    explicit Switch(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& position) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillamore
