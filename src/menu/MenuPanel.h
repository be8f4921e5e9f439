#pragma once

#include "menu/MenuPlacement.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

class QScrollArea;

namespace quillamore {

// The menu: a frameless pop-up under (or above) the tray icon, a rounded panel around the menu content
// that scrolls when the content is taller than the room. As a pop-up it takes every press outside
// itself and closes on it, while pop-ups opened from its content (combo boxes, tool tips) stack on it.
// It has no taskbar or window-list entry (the window manager never sees it).
//
// One panel serves one opening of the menu: the placement is fixed for its lifetime, and a closed panel
// is not shown again.
class MenuPanel final : public QWidget {
    Q_OBJECT
public:
    // `content` becomes the panel's. `primaryRoot` is the primary display's rectangle in root
    // coordinates, to turn the placement into a window position. `translucent`: a compositor shows what
    // lies behind the panel's transparent pixels, so it gets round corners with a soft shadow; without
    // one the panel is opaque, bordered and cut to its shape.
    MenuPanel(const MenuPlacement& placement, const QRect& primaryRoot, bool translucent, QWidget* content,
              QWidget* parent = nullptr);

    const MenuPlacement& placement() const { return m_placement; }
    bool isTranslucent() const { return m_translucent; }
    QWidget* content() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The window's rectangle in root coordinates for a measured content height.
    QRect frameFor(double contentHeight) const;
    // The rounded panel inside the window (the rest is shadow).
    QRect panelRect() const;

    static constexpr int radius = 14;

public slots:
    // Fits the window to the content's height (measured by the panel once it shows, and reported by the
    // content whenever it changes), on a later turn of the event loop, so its frame never
    // changes while the content is being laid out. A height of 0 or less (not laid out yet) is ignored.
    void fitContentHeight(int height);

signals:
    // The panel closed, whichever way; sent once.
    void closed();
    // A press outside the panel is closing it; where, in global coordinates.
    void pressedOutside(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The content's height at the width the panel gives it.
    int measuredContentHeight() const;
    void applyFrame(const QRect& frame);

    MenuPlacement m_placement;
    QRect m_primaryRoot;
    bool m_translucent;
    QMargins m_chrome; // between the window's edge and the scroll area
    QWidget* m_content;
    QScrollArea* m_scroll;
    bool m_closed = false;
};

} // namespace quillamore
