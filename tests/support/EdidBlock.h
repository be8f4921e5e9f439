#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

namespace quillamore {

// A 128-byte EDID base block, laid out as monitors send it, with the given vendor letters, product,
// serial and descriptors (tag, text).
QByteArray edidBlock(const char* vendor, quint16 product, quint32 serial,
                     const std::vector<std::pair<quint8, QByteArray>>& descriptors);

} // namespace quillamore
