/*
 * Ties a pane's refresh and leave to being shown or hidden within its parent, and provides the
 * headline font and divider lines that panes share.
 */
#include "settings/SettingsPane.h"

#include "controller/Controller.h"
#include "kit/Look.h"

#include <QEvent>

namespace quillamore {

SettingsPane::SettingsPane(Controller& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    connect(&m_controller, &Controller::changed, this, [this] {
        // isHidden does not depend on the parent being visible, so the current pane keeps
        // following changes while its window is off screen.
        if (!isHidden())
            refresh();
    });
}

bool SettingsPane::event(QEvent* event) {
    if (event->type() == QEvent::ShowToParent)
        refresh();
    else if (event->type() == QEvent::HideToParent)
        leave();
    return QWidget::event(event);
}

namespace panes {

QFont headline(const QFont& base) {
    return look::font(base, look::TextSize::body, QFont::DemiBold);
}

QWidget* line(Qt::Orientation orientation, QWidget* parent) {
    auto* widget = new QWidget(parent);
    if (orientation == Qt::Horizontal)
        widget->setFixedHeight(1);
    else
        widget->setFixedWidth(1);
    // Without this the Window colour set by paintLine would not be painted.
    widget->setAutoFillBackground(true);
    return widget;
}

void paintLine(QWidget* widget, const QPalette& palette) {
    QPalette own = widget->palette();
    own.setColor(QPalette::Window, look::divider(palette));
    widget->setPalette(own);
}

} // namespace panes

} // namespace quillamore
