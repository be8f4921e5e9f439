#pragma once

#include "model/SavedWindow.h"

#include <ostream>

namespace quillamore {

// Readable failure output for the placement tests.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

} // namespace quillamore

// The printers of Qt's types stay global, with the types: gtest finds them by argument-dependent lookup.
inline void PrintTo(const QUuid& id, std::ostream* os) {
    *os << id.toString(QUuid::WithoutBraces).toStdString();
}

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
