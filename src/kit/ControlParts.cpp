/*
 * Shows a control's whole text as a tool tip when the control is narrower than its size hint, and
 * otherwise hides the tip.
 */
#include "kit/ControlParts.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace quillamore::controls {

bool showCutText(QWidget* control, QEvent* event, const QString& text) {
    if (control->width() < control->sizeHint().width() && !text.isEmpty()) {
        // The cast needs a help event, so callers pass tool-tip events only.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, control);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

} // namespace quillamore::controls
