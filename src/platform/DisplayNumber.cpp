#include "platform/DisplayNumber.h"

#include <QCryptographicHash>

namespace quillamore {

quint32 displayNumber(const QString& key) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayLiteral("quillamore-display:") + key.toUtf8(), QCryptographicHash::Sha1);
    quint32 number = 0;
    for (int i = 0; i < 4; ++i)
        number = number << 8 | quint8(digest.at(i));
    // zero names no display
    return number == 0 ? 1 : number;
}

} // namespace quillamore
