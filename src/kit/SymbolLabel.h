#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillamore {

// A symbol beside text, drawn when painted for the pixel ratio of what it is painted on, so it stays
// sharp at any scale and on the screen its window moved to (a label's pixmap keeps the ratio it was made
// for). Disabled, it takes the palette's disabled text colour, made legible.
class SymbolLabel final : public QWidget {
    Q_OBJECT

public:
    explicit SymbolLabel(QWidget* parent = nullptr);

    // The program's symbol `name` in `color`, `size` device-independent pixels square.
    void setSymbol(const QString& name, int size, const QColor& color);
    // The program's mark in its own colours.
    void setMark(int size);

    QString symbol() const { return m_name; }
    // Empty for the mark's own colours.
    std::optional<QColor> color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_size = 16;
    std::optional<QColor> m_color;
};

} // namespace quillamore
