#include "kit/ViewParts.h"

#include "kit/Look.h"

namespace quillamore::views {

namespace {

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
    widget->setObjectName(QString());
    widget->deleteLater();
}

} // namespace quillamore::views
