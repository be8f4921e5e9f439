#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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

// One display connected now, as a backend knows it: its EDID identity (from the block, or from the
// manufacturer, product and serial the desktop names) and the connector it hangs on.
struct DisplaySource {
    std::optional<EdidInfo> edid;
    QString connector;
    friend bool operator==(const DisplaySource&, const DisplaySource&) = default;
};

// The persistent ids of all displays connected at one time, in the order given: name-based UUIDs over
// the EDID identity, upper case, 36 characters. The connector enters only where displays connected
// together share one identity (identical twins, shared or placeholder serials), so a monitor alone in
// its identity keeps its id on any connector, and twins keep theirs for the same cabling. A display
// without an EDID is known by its connector.
QStringList displayIds(const QList<DisplaySource>& connected);

// The id older versions of the program gave one display, bound to the connector when the EDID has no
// serial. Profiles saved by them carry it; loading them maps it to the display's id of today.
QString formerDisplayId(const DisplaySource& display);

// For displays connected together: each former id that is not the display's id now, mapped to that
// id, where it names one of them only (identical twins with one serial once shared one id).
QHash<QString, QString> formerIds(const QList<DisplaySource>& connected);

} // namespace quillamore
