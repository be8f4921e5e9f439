#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace quillamore {

// The state badge of the header: a green or orange dot and the controller's status, cut when the header
// has no room for all of it (the whole status is the tool tip then).
class StatusPill final : public QWidget {
    Q_OBJECT

public:
    explicit StatusPill(QWidget* parent = nullptr);

    void setState(const QString& text, bool good);
    QString text() const { return m_text; }
    bool good() const { return m_good; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    QString m_text;
    bool m_good = true;
};

} // namespace quillamore
