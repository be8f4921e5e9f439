/*
 * Keeps settings in a map and counts the writes made through setValue().
 */
#pragma once

#include "platform/Defaults.h"

#include <QVariantMap>

namespace quillamore {

// The user defaults in memory; values() shows what was written.
class FakeDefaults final : public Defaults {
public:
    FakeDefaults() = default;
    // Entries given here do not count as writes.
    explicit FakeDefaults(QVariantMap initial)
        : m_values(std::move(initial)) {}

    QVariant value(const QString& key) const override { return m_values.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        // Replaces an earlier value; writing an equal value again still raises the count.
        m_values.insert(key, value);
        ++m_writes;
    }

    const QVariantMap& values() const { return m_values; }
    int writes() const { return m_writes; }

private:
    QVariantMap m_values;
    int m_writes = 0;
};

} // namespace quillamore
