/*
 * Fills in the identity fields and text descriptors of an EDID block at their fixed offsets.
 */
#include "EdidBlock.h"

#include <algorithm>

namespace quillamore {

QByteArray edidBlock(const char* vendor, quint16 product, quint32 serial,
                     const std::vector<std::pair<quint8, QByteArray>>& descriptors) {
    QByteArray b(128, '\0');
    const char header[] = {0, char(0xff), char(0xff), char(0xff), char(0xff), char(0xff), char(0xff), 0};
    std::copy(header, header + 8, b.begin());
    // Five bits a letter, with A as 1: "ABC" gives 1024 + 64 + 3 = 1091, stored as 0x04, 0x43.
    const int code = ((vendor[0] - 'A' + 1) << 10) | ((vendor[1] - 'A' + 1) << 5) | (vendor[2] - 'A' + 1);
    b[8] = char(code >> 8);
    b[9] = char(code & 0xff);
    b[10] = char(product & 0xff);
    b[11] = char(product >> 8);
    for (int i = 0; i < 4; ++i)
        b[12 + i] = char((serial >> (8 * i)) & 0xff);
    // The first descriptor slot holds a detailed timing (non-zero pixel clock) in real blocks.
    b[54] = char(0x01);
    b[55] = char(0x1d);
    // Slots start at 72, 90 and 108, so at most three descriptors fit.
    int offset = 72;
    for (const auto& [tag, text] : descriptors) {
        b[offset + 3] = char(tag);
        QByteArray padded = text;
        // "AB" becomes AB, a newline and ten spaces; longer text is cut at 13.
        if (padded.size() < 13)
            padded.append('\n');
        padded = padded.leftJustified(13, ' ', true);
        for (int i = 0; i < 13; ++i)
            b[offset + 5 + i] = padded[i];
        offset += 18;
    }
    return b;
}

} // namespace quillamore
