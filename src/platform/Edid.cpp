#include "platform/Edid.h"

#include <QUuid>

namespace quillamore {

namespace {

// Our own namespace for display ids; changing it changes every saved setup key.
const QUuid displayNamespace(QStringLiteral("{5b0e7c1a-9f43-4d2e-8a61-3c7d2e94b0f5}"));

quint8 byteAt(const QByteArray& block, int index) {
    return static_cast<quint8>(block.at(index));
}

QString descriptorText(const QByteArray& block, int offset) {
    QByteArray text = block.mid(offset + 5, 13);
    const int end = text.indexOf('\n');
    if (end >= 0)
        text.truncate(end);
    // Descriptors are ASCII; anything else is read as Latin-1 so no byte breaks the text.
    return QString::fromLatin1(text).trimmed();
}

} // namespace

std::optional<EdidInfo> parseEdid(const QByteArray& block) {
    static const QByteArray header("\x00\xff\xff\xff\xff\xff\xff\x00", 8);
    if (block.size() < 128 || !block.startsWith(header))
        return std::nullopt;

    EdidInfo info;
    const quint16 vendor = static_cast<quint16>(byteAt(block, 8) << 8 | byteAt(block, 9));
    for (int shift : {10, 5, 0}) {
        const int letter = (vendor >> shift) & 0x1f;
        info.manufacturer += (letter >= 1 && letter <= 26) ? QChar(u'A' + letter - 1) : QChar(u'?');
    }
    info.productCode = static_cast<quint16>(byteAt(block, 10) | byteAt(block, 11) << 8);
    info.serialNumber = quint32(byteAt(block, 12)) | quint32(byteAt(block, 13)) << 8 |
                        quint32(byteAt(block, 14)) << 16 | quint32(byteAt(block, 15)) << 24;

    for (int offset = 54; offset <= 108; offset += 18) {
        // Display descriptors start with a zero pixel clock; detailed timings do not.
        if (byteAt(block, offset) != 0 || byteAt(block, offset + 1) != 0 || byteAt(block, offset + 2) != 0)
            continue;
        const quint8 tag = byteAt(block, offset + 3);
        if (tag == 0xff && info.serialText.isEmpty())
            info.serialText = descriptorText(block, offset);
        else if (tag == 0xfc && info.monitorName.isEmpty())
            info.monitorName = descriptorText(block, offset);
    }
    return info;
}

namespace {

QString edidIdentity(const EdidInfo& edid) {
    return QStringLiteral("edid:%1:%2:%3:%4")
        .arg(edid.manufacturer)
        .arg(edid.productCode)
        .arg(edid.serialNumber)
        .arg(edid.serialText);
}

QString uuidOf(const QString& identity) {
    return QUuid::createUuidV5(displayNamespace, identity).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QStringList displayIds(const QList<DisplaySource>& connected) {
    QStringList identities;
    for (const DisplaySource& display : connected)
        identities.append(display.edid ? edidIdentity(*display.edid) : QString());
    QStringList ids;
    for (qsizetype i = 0; i < connected.size(); ++i) {
        const QString& identity = identities[i];
        if (identity.isEmpty())
            ids.append(uuidOf(QStringLiteral("connector:") + connected[i].connector));
        // A serial shared by the units connected now, whether a maker's placeholder or not, tells
        // none of them apart; the connector does, for as long as the cabling stays.
        else if (identities.count(identity) > 1)
            ids.append(uuidOf(identity + QStringLiteral("@") + connected[i].connector));
        else
            ids.append(uuidOf(identity));
    }
    return ids;
}

QString formerDisplayId(const DisplaySource& display) {
    if (!display.edid)
        return uuidOf(QStringLiteral("connector:") + display.connector);
    QString identity = edidIdentity(*display.edid);
    if (!display.edid->hasSerial())
        identity += QStringLiteral("@") + display.connector;
    return uuidOf(identity);
}

QHash<QString, QString> formerIds(const QList<DisplaySource>& connected) {
    const QStringList ids = displayIds(connected);
    QStringList formers;
    for (const DisplaySource& display : connected)
        formers.append(formerDisplayId(display));
    QHash<QString, QString> result;
    for (qsizetype i = 0; i < connected.size(); ++i)
        if (formers[i] != ids[i] && formers.count(formers[i]) == 1)
            result.insert(formers[i], ids[i]);
    return result;
}

} // namespace quillamore
