#pragma once

#include <QString>
#include <QVariant>

namespace quillamore {

// The user-defaults store: "automatic", "displayNames", "hasOpened".
class Defaults {
public:
    virtual ~Defaults() = default;
    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

} // namespace quillamore
