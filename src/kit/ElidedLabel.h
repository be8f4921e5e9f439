#pragma once

#include <QLabel>

namespace quillamore {

// One line of text, cut with an ellipsis when it does not fit; the whole text is its tool tip then.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillamore
