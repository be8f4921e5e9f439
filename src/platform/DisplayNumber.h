#pragma once

#include <QString>

namespace quillamore {

// The number a Screen names a display by, from what tells it apart on its desktop (a connector, an id):
// the same text always gives the same number, never zero.
quint32 displayNumber(const QString& key);

} // namespace quillamore
