#pragma once

#include "kit/Look.h"
#include "kit/MenuButton.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace quillamore {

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

} // namespace quillamore
