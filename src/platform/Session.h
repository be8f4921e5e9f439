#pragma once

#include <QVariant>

#include <optional>

namespace quillamore {

// The login session as a small dictionary: "CGSSessionScreenIsLocked" and "kCGSSessionOnConsoleKey",
// whose values may be absent, boolean or of another type. Nothing at all when no answer could be had;
// a value that is not a map when the answer is malformed.
class Session {
public:
    virtual ~Session() = default;
    virtual std::optional<QVariant> sessionDictionary() = 0;
};

inline const QString kScreenIsLockedKey = QStringLiteral("CGSSessionScreenIsLocked");
inline const QString kOnConsoleKey = QStringLiteral("kCGSSessionOnConsoleKey");

} // namespace quillamore
