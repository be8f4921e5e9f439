#pragma once

#include <QColor>
#include <QString>

class QEvent;
class QPalette;
class QWidget;

// What the kit's controls that show a symbol beside a text, or cut their text, have in common.
namespace quillamore::controls {

// Between a symbol and the text beside it.
inline constexpr int symbolGap = 6;

// Answers a tool-tip event: a control narrower than it asks for cuts its text, and the whole text is its
// tool tip then.
bool showCutText(QWidget* control, QEvent* event, const QString& text);

// Text and symbols of a disabled control, drawn over `background` (the window colour when none is
// given): the palette's disabled text colour, moved toward its text colour just as far as it takes to
// read at 3:1. Fusion's light palette draws disabled text at 1.6:1, too faint to tell what the control
// would do.
QColor disabledInk(const QPalette& palette);
QColor disabledInk(const QPalette& palette, const QColor& background);

// The on/off switch's track and knob. Disabled, the track moves toward the window colour and the knob
// keeps standing out from it, so the switch still shows which way it is set.
struct SwitchColors {
    QColor track;
    QColor knob;
};
SwitchColors switchColors(const QPalette& palette, bool checked, bool enabled);

} // namespace quillamore::controls
