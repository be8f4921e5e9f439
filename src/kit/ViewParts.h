#pragma once

#include "kit/ActionRules.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace quillamore::views {

// The small pieces every view builds with: layouts without margins, plain wrapping text.

QVBoxLayout* column(QWidget* parent, int spacing);
QHBoxLayout* row(QWidget* parent, int spacing);
// Plain text (never rich text: names come from the user and other programs), wrapped over lines.
QLabel* wrappingLabel(QWidget* parent, const QString& text = QString());
void setTextColor(QWidget* widget, const QColor& color);
// Fills a one-pixel line (a widget that fills its background) with the divider colour of `palette`, its
// view's: the line's own palette may not have taken the view's new one yet.
void paintDivider(QWidget* line, const QPalette& palette);
// Takes a rebuilt control out of sight at once but deletes it later: it may be the one whose click is
// being handled.
void retire(QWidget* widget);
// "Restore one app": fills `menu` with the applications, each name shown as written (an '&' is no
// shortcut), and opens it under `button` with the first entry active; with none, nothing opens.
void popUpAppMenu(QMenu& menu, QWidget& button, const QList<kit::SavedApp>& apps,
                  const std::function<void(const QString& id)>& chosen);

} // namespace quillamore::views
