/*
 * Translates what the platform reports about screens and the login session into the program's own
 * terms. Screens go through one pass: each number is exchanged for a UUID, each frame is flipped
 * against the first screen's top edge, and the result is sorted. The session check reads a loosely
 * typed dictionary and answers inactive when it gets none it can use.
 */
#include "desktop/Desktop.h"

#include "platform/Screens.h"
#include "platform/Session.h"

#include <algorithm>

namespace quillamore {

namespace {

// The display number as the platform hands it: any number, read as an unsigned 32-bit id.
std::optional<quint32> displayNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Keeps the low 32 bits, so a signed -1 becomes 4294967295.
        return quint32(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Goes through a signed 64-bit integer because converting a negative double straight to
        // unsigned is undefined; -1.0 gives 4294967295 too.
        return quint32(qint64(value.toDouble()));
    default:
        return std::nullopt;
    }
}

// Screen space is y-up from the primary's bottom-left; the global space is y-down from its top-left.
Rect topLeft(const Rect& r, double primaryTop) {
    // With a primary top of 1080, a screen 900 high standing on it has maxY 1980 and lands at y =
    // -900, above the origin.
    return Rect{r.minX(), primaryTop - r.maxY(), r.width, r.height};
}

bool isBool(const QVariant& value) {
    return value.typeId() == QMetaType::Bool;
}

} // namespace

namespace Desktop {

std::optional<QList<Display>> displays(Screens& screens) {
    const std::optional<QList<Screen>> read = screens.screens();
    if (!read)
        return std::nullopt;
    const QList<Screen>& list = *read;
    if (list.isEmpty())
        return QList<Display>{};
    // The first screen is taken as the primary, and every frame is flipped against its top edge.
    const double primaryTop = list.first().frame.maxY();

    QList<Display> result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Screen& screen = list.at(i);
        const std::optional<quint32> number = displayNumber(screen.screenNumber);
        if (!number)
            continue;
        const std::optional<QString> uuid = screens.displayUuid(*number);
        if (!uuid)
            continue;
        // The index is that of the platform's list, so skipping a screen never passes the primary
        // flag to the next one.
        result.append(Display{*uuid, screen.localizedName, topLeft(screen.frame, primaryTop),
                              topLeft(screen.visibleFrame, primaryTop), i == 0});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Display& a, const Display& b) { return a.id < b.id; });
    return result;
}

bool inactiveSession(Session& session) {
    const std::optional<QVariant> answer = session.sessionDictionary();
    if (!answer)
        return true;
    // a hash is a map too; keys of either are strings by construction
    QVariantMap dictionary;
    if (answer->typeId() == QMetaType::QVariantMap)
        dictionary = answer->toMap();
    else if (answer->typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = answer->toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            dictionary.insert(it.key(), it.value());
    } else
        return true;

    const QVariant locked = dictionary.value(kScreenIsLockedKey);
    // Only a real boolean counts as locked; a number 1 does not.
    if (isBool(locked) && locked.toBool())
        return true;
    // Only a boolean false makes the session inactive here; a missing key or a value of another
    // type counts as on the console.
    if (dictionary.contains(kOnConsoleKey)) {
        const QVariant onConsole = dictionary.value(kOnConsoleKey);
        return isBool(onConsole) ? !onConsole.toBool() : false;
    }
    return false;
}

} // namespace Desktop

} // namespace quillamore
