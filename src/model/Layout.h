#pragma once

#include "model/Date.h"
#include "model/Display.h"
#include "model/SavedWindow.h"

#include <QHash>
#include <QList>

#include <optional>

namespace quillamore {

// A snapshot of where windows were.
struct Layout {
    Date date;
    QList<Display> displays;    // in the order Desktop::displays() gave them (by id)
    QList<SavedWindow> windows; // in scan order

    // Geometry mapping (defined with the placement engine).
    std::optional<Rect> destination(const SavedWindow& window, const QList<Display>& on) const;
    std::optional<Layout> remapped(const QList<Display>& to, const QHash<QString, QString>& using_) const;
    Layout forApp(const QString& app) const;

    friend bool operator==(const Layout&, const Layout&) = default;
};

} // namespace quillamore
