#pragma once

#include <QString>

class QEvent;
class QWidget;

// What the kit's controls that show a symbol beside a text, or cut their text, have in common.
namespace quillamore::controls {

// Between a symbol and the text beside it.
inline constexpr int symbolGap = 6;

// Answers a tool-tip event: a control narrower than it asks for cuts its text, and the whole text is its
// tool tip then.
bool showCutText(QWidget* control, QEvent* event, const QString& text);

} // namespace quillamore::controls
