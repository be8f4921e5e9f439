#pragma once

#include "kit/DisplayMapGeometry.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace quillamore {

// A small picture of the desk: each display to scale at its place, the given windows inside their
// displays, and a numbered badge on each display in desk order. It draws what it is given and changes
// nothing: with a selection handler each display is a button (Tab, arrows, Return or Space, or a click)
// that hands its id to the handler.
//
// Object names for keyboard and accessibility drivers: "displayBadgeN", N the display's number from 1.
class DisplayMap final : public QWidget {
    Q_OBJECT

public:
    using SelectHandler = std::function<void(const QString& displayId)>;

    explicit DisplayMap(QWidget* parent = nullptr);

    // The displays' frames and the windows' frames are in the global top-left space; a window is drawn
    // on the display whose id it names, and not at all when no such display is given.
    void setContent(const QList<Display>& displays, const QList<SavedWindow>& windows);
    // The names the badges' tool tips and accessible names use; without a rule, the displays' own names.
    void setNameRule(DisplayNameRule name);
    // With a handler the displays become buttons; without one the badges are only pictures.
    void setOnSelect(SelectHandler onSelect);
    // Whether those buttons react; their tool tips stay either way.
    void setCanSelect(bool canSelect);

    const QList<Display>& displays() const { return m_displays; }
    const QList<SavedWindow>& windows() const { return m_windows; }
    bool canSelect() const { return m_canSelect; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Keeps one badge widget per display, reusing them so keyboard focus survives a refresh.
    void syncBadges();
    void select(const QString& displayId) const;
    void focusNeighbour(QWidget* badge, int step) const;

    QList<Display> m_displays;
    QList<SavedWindow> m_windows;
    DisplayNameRule m_name;
    SelectHandler m_onSelect;
    bool m_canSelect = true;
    QList<QWidget*> m_badges; // in desk order
    bool m_badgesAreButtons = false;
};

} // namespace quillamore
