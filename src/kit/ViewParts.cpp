/*
 * Small helpers that build and adjust widgets for the views, each working only on what it is
 * passed and keeping no state between calls.
 */
#include "kit/ViewParts.h"

#include "kit/Look.h"

#include <QMenu>

namespace quillamore::views {

namespace {

// With a parent the layout installs itself on that widget; with null it is free to be nested in
// another layout.
template <class Layout> Layout* bare(QWidget* parent, int spacing) {
    auto* layout = new Layout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

QVBoxLayout* column(QWidget* parent, int spacing) {
    return bare<QVBoxLayout>(parent, spacing);
}

QHBoxLayout* row(QWidget* parent, int spacing) {
    return bare<QHBoxLayout>(parent, spacing);
}

QLabel* wrappingLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Changing a copy of the widget's palette leaves its other colour roles as they were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void paintDivider(QWidget* line, const QPalette& palette) {
    QPalette own = line->palette();
    own.setColor(QPalette::Window, look::divider(palette));
    line->setPalette(own);
}

void retire(QWidget* widget) {
    widget->hide();
    // Until the deferred deletion runs the widget still exists, so without its name a lookup by
    // object name cannot find it in place of its replacement.
    widget->setObjectName(QString());
    widget->deleteLater();
}

void popUpAppMenu(QMenu& menu, QWidget& button, const QList<kit::SavedApp>& apps,
                  const std::function<void(const QString& id)>& chosen) {
    menu.clear();
    for (const kit::SavedApp& app : apps) {
        QString title = app.name;
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString id = app.id;
        // popup() returns before a choice is made, so the action holds its own copies of the
        // callback and the id.
        menu.addAction(title, &menu, [chosen, id] { chosen(id); });
    }
    if (menu.isEmpty())
        return;
    menu.popup(button.mapToGlobal(QPoint(0, button.height())));
    menu.setActiveAction(menu.actions().constFirst());
}

} // namespace quillamore::views
