#pragma once

#include "kit/MenuButton.h"

#include <QFont>
#include <QRect>
#include <QString>

namespace quillamore {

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
    // A smaller symbol after the title, as a button that opens a list has.
    void setTrailingSymbol(const QString& symbol);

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
    // The trailing symbol with its gap, or 0.
    int trailingWidth() const;
    // The title's lines at this width of the button.
    QRect titleBlock(int width) const;

    QString m_title;
    QString m_symbol;
    QString m_trailing;
    bool m_prominent;
    int m_padY = 9;
};

// The settings window's buttons are the menu's, at the height of a text field.
ActionButton* fieldButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent);

} // namespace quillamore
