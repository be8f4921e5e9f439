#pragma once

#include <QList>
#include <QWidget>

class QFont;
class QPalette;

namespace quillamore {

class Controller;

// One pane of the settings window, shown alone in the window's detail area. It reads the controller while
// it is the pane shown and once more each time it comes to be shown: a pane behind the others follows no
// change until then.
class SettingsPane : public QWidget {
public:
    explicit SettingsPane(Controller& controller, QWidget* parent = nullptr);

    // Reads the controller again.
    virtual void refresh() = 0;
    // Fonts and colours, which follow the desktop's font and palette: the window's, which reach the pane
    // only after the window has them.
    virtual void applyLook(const QFont& base, const QPalette& colours) = 0;
    // Adds the pane's controls to the keyboard order, top to bottom.
    virtual void addToFocusOrder(QList<QWidget*>& chain) const = 0;

protected:
    // Put behind another pane.
    virtual void leave() {}
    bool event(QEvent* event) override;

    Controller& m_controller;
};

// The pieces the settings window and its panes share.
namespace panes {

// Between the parts of the detail area, and between the parts of a pane.
inline constexpr int spacing = 16;

QFont headline(const QFont& base);
// A one-pixel line in the palette's divider colour.
QWidget* line(Qt::Orientation orientation, QWidget* parent);
void paintLine(QWidget* widget, const QPalette& palette);

} // namespace panes

} // namespace quillamore
