#pragma once

#include <QColor>
#include <QPalette>

namespace quillamore::palettes {

// A dark palette in the manner of current desktop themes, set whole so no light colour leaks through.
inline QPalette dark() {
    const QColor window(0x2a, 0x2e, 0x32);
    const QColor base(0x1d, 0x20, 0x23);
    const QColor button(0x34, 0x39, 0x3e);
    const QColor text(0xfc, 0xfc, 0xfc);
    QPalette p(text, button, button.lighter(140), button.darker(160), button.darker(120), text, Qt::white,
               base, window);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7f, 0x86, 0x8c));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7f, 0x86, 0x8c));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7f, 0x86, 0x8c));
    return p;
}

// The window and base colours of other themes people run: plain, without the other roles.
inline QPalette plain(QColor window, QColor base, QColor text) {
    QPalette p(text, window, window.lighter(120), window.darker(160), window.darker(120), text, text, base,
               window);
    return p;
}

} // namespace quillamore::palettes
