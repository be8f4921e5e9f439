#pragma once

#include "platform/Session.h"

#include <mutex>

namespace quillamore {

// The session dictionary as the test sets it; nothing at all until then.
class FakeSession final : public Session {
public:
    FakeSession() = default;
    explicit FakeSession(std::optional<QVariant> dictionary)
        : m_dictionary(std::move(dictionary)) {}

    std::optional<QVariant> sessionDictionary() override {
        std::lock_guard lock(m_mutex);
        ++m_reads;
        return m_dictionary;
    }

    void setDictionary(std::optional<QVariant> dictionary) {
        std::lock_guard lock(m_mutex);
        m_dictionary = std::move(dictionary);
    }
    // A well-formed dictionary with both keys.
    void setState(bool locked, bool onConsole) {
        setDictionary(QVariant(QVariantMap{{kScreenIsLockedKey, locked}, {kOnConsoleKey, onConsole}}));
    }
    int reads() const {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QVariant> m_dictionary;
    int m_reads = 0;
};

} // namespace quillamore
