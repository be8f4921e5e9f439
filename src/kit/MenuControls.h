#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPalette>
#include <QWidget>

namespace quillamore {

// The menu's look: sizes relative to the desktop's font, colours from the desktop's palette.
namespace look {

enum class TextSize { body, caption, callout, title };

QFont font(const QFont& base, TextSize size, QFont::Weight weight = QFont::Normal);
// Symbols a little taller than the text they stand next to.
int symbolSize(const QFont& font);

QColor mix(const QColor& a, const QColor& b, double towardsB);
// Text that says less: between the text and the window colours.
QColor secondary(const QPalette& palette);
// The program's own green, light enough to read on a dark palette.
QColor accent(const QPalette& palette);
// Marks drawn over the accent: white on the light palette's dark green, deep green on the dark one's mint.
QColor onAccent(const QPalette& palette);
QColor good(const QPalette& palette);
QColor warning(const QPalette& palette);

} // namespace look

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

// A borderless button: an optional symbol, a label cut to the room it has and an optional symbol at the
// far end; a soft background under the pointer. A cut label is the tool tip, unless the button has one of
// its own.
class FlatButton : public MenuButton {
    Q_OBJECT

public:
    enum class Tone { accent, primary, secondary };

    explicit FlatButton(const QString& label, const QString& symbol = {}, QWidget* parent = nullptr);

    // The label also names the button for assistive technology.
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setTrailingSymbol(const QString& symbol);
    void setTone(Tone label, Tone symbol);
    void setTextSize(look::TextSize size);
    void setPadding(int horizontal, int vertical);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colorOf(Tone tone) const;
    QFont labelFont() const;

    QString m_label;
    QString m_symbol;
    QString m_trailing;
    Tone m_labelTone = Tone::accent;
    Tone m_symbolTone = Tone::accent;
    look::TextSize m_size = look::TextSize::body;
    int m_padX = 7;
    int m_padY = 4;
};

// A large button of the menu: a symbol and a title on a rounded tile, filled with the program's green
// when prominent. A title wider than the tile goes on over more lines, and the tile grows taller.
class ActionButton final : public MenuButton {
    Q_OBJECT

public:
    ActionButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool prominent() const { return m_prominent; }
    // Smaller buttons sit beside a text field.
    void setVerticalPadding(int padding);

    QSize sizeHint() const override;
    // Narrow enough for the longest word of the title.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    int symbolWidth() const;
    // The title's lines at this width of the button.
    QRect titleBlock(int width) const;

    QString m_title;
    QString m_symbol;
    bool m_prominent;
    int m_padY = 9;
};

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

// The program's mark: its window symbol on a green tile.
class BrandMark final : public QWidget {
    Q_OBJECT

public:
    explicit BrandMark(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {34, 34}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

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

// Controls side by side while they fit at the widths they ask for, going on to further lines as the
// words of a paragraph do when they do not. Controls that can grow share the width of their line; the
// last `trailing` controls keep together at the far end of the last line. A control alone on a line that
// is too narrow for it gets the line's width, and cuts or wraps its text.
class FlowRow final : public QLayout {
public:
    FlowRow(QWidget* parent, int spacing, int lineSpacing, int trailing = 0);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the shown items out in `area`, or only measures when `place` is false; the height they take.
    int arrange(const QRect& area, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
    int m_lineGap;
    int m_trailing;
};

} // namespace quillamore
