#pragma once

#include <QUuid>

namespace quillamore {

// Canonical UUID text: 36 characters, upper case, no braces.
inline QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace quillamore
