#pragma once

#include "model/Layout.h"

#include <QUuid>

namespace quillamore {

// A layout the user saved under a name inside one setup. The id never changes once created.
struct PinnedLayout {
    QUuid id;
    QString name;
    Layout layout;

    friend bool operator==(const PinnedLayout&, const PinnedLayout&) = default;
};

} // namespace quillamore
