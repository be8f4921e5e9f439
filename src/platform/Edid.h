#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillamore {

// The parts of a monitor's EDID block that identify and name it.
struct EdidInfo {
    QString manufacturer; // three letters, e.g. "DEL"
    quint16 productCode = 0;
    quint32 serialNumber = 0;
    QString serialText;  // descriptor 0xFF
    QString monitorName; // descriptor 0xFC

    bool hasSerial() const { return serialNumber != 0 || !serialText.isEmpty(); }
    friend bool operator==(const EdidInfo&, const EdidInfo&) = default;
};

// Nothing when the block is shorter than 128 bytes or lacks the EDID header.
std::optional<EdidInfo> parseEdid(const QByteArray& block);

// The display's persistent id: a name-based UUID over its EDID identity, with the connector name
// added when the EDID cannot tell two identical panels apart. Upper case, 36 characters.
QString displayUuid(const std::optional<EdidInfo>& edid, const QString& connector);

} // namespace quillamore
