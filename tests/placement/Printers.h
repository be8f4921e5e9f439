#pragma once

#include "model/SavedWindow.h"

#include <ostream>

// Readable failure output for the placement tests.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

inline void PrintTo(const QUuid& id, std::ostream* os) {
    *os << id.toString(QUuid::WithoutBraces).toStdString();
}

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
