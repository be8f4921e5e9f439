/*
 * Works out what the menu shows and allows from plain values passed in, with no widgets and no
 * state of its own. A missing profile is an ordinary input: it gives empty lists of windows and
 * pins, and a pin name is then checked against an empty list.
 */
#include "menu/MenuRules.h"

#include "controller/Names.h"
#include "model/ShownDisplay.h"

#include <QCoreApplication>

#include <algorithm>

namespace quillamore {

namespace menu {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(MenuRules)
};

} // namespace

bool canPlace(bool trusted, bool suspended, bool acting, bool hasFocusedWindow) {
    return trusted && !suspended && !acting && hasFocusedWindow;
}

// A saved window without a destination on these displays is left out, so the result can be shorter
// than the layout. The frame is replaced in a copy, and the saved layout stays as it was.
QList<SavedWindow> projectedWindows(const std::optional<Profile>& current, const QList<Display>& displays) {
    QList<SavedWindow> projected;
    if (!current)
        return projected;
    const Layout& layout = current->layout;
    for (const SavedWindow& window : layout.windows) {
        if (const std::optional<Rect> frame = layout.destination(window, displays)) {
            SavedWindow moved = window;
            moved.frame = *frame;
            projected.append(moved);
        }
    }
    return projected;
}

std::optional<QString> pinNameError(const QString& draft, const std::optional<Profile>& current) {
    return names::nameError(draft, current ? current->pins : QList<PinnedLayout>{});
}

// An untouched, empty field shows no error, while pinNameError() still checks the empty draft for
// callers that need the verdict itself.
std::optional<QString> shownPinNameError(const QString& draft, const std::optional<Profile>& current) {
    if (draft.isEmpty())
        return std::nullopt;
    return pinNameError(draft, current);
}

// A focused application decides the text even when `trusted` is false; that flag only matters
// without one.
QString caption(const std::optional<QString>& focusedApp, bool trusted) {
    if (focusedApp)
        return Text::tr("Move %1 window to").arg(*focusedApp);
    if (trusted)
        return Text::tr("Focus a window, then open this menu");
    return Text::tr("Connected displays");
}

// A store error hides the message, and an empty message counts as none.
std::optional<QString> statusLine(const std::optional<QString>& storeError, const QString& message) {
    if (storeError)
        return storeError;
    if (!message.isEmpty())
        return message;
    return std::nullopt;
}

QList<DisplayButton> displayButtons(const QList<Display>& displays,
                                    const std::function<QString(const Display&)>& name) {
    QList<DisplayButton> buttons;
    for (const ShownDisplay& shown : shownDisplays(displays, name))
        buttons.append(DisplayButton{shown.id, shown.title, shown.name});
    return buttons;
}

QList<PinRow> pinRows(const std::optional<Profile>& current) {
    QList<PinRow> rows;
    if (!current)
        return rows;
    for (const PinnedLayout& pin : current->pins)
        rows.append(
            PinRow{pin.id, pin.name, Text::tr("Restore “%1”").arg(pin.name), !pin.layout.windows.isEmpty()});
    return rows;
}

int pinListHeight(qsizetype pins) {
    // The count is capped before it is narrowed to int, so the height stops growing at
    // pinRowsShown rows; no pins give 0.
    return int(std::min<qsizetype>(pins, pinRowsShown)) * pinRowPitch;
}

QString pauseToolTip(bool automatic) {
    return automatic ? Text::tr("Pause automatic layouts") : Text::tr("Resume automatic layouts");
}

} // namespace menu

} // namespace quillamore
