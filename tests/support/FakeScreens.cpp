/*
 * Answers screen queries from a list and two maps that the setters fill, holding one mutex for the
 * whole of each call so that several threads can share the object. The screen list and the UUID
 * map are kept apart: screens() reads only the first, displayUuid() only the second. Answers are
 * copies, so a later setter does not alter a list already handed out.
 */
#include "support/FakeScreens.h"

namespace quillamore {

std::optional<QList<Screen>> FakeScreens::screens() {
    std::lock_guard lock(m_mutex);
    // Counted before the failure check, so a failed read raises reads() too.
    ++m_reads;
    if (m_failing)
        return std::nullopt;
    return m_screens;
}

void FakeScreens::setFailing(bool failing) {
    std::lock_guard lock(m_mutex);
    m_failing = failing;
}

int FakeScreens::reads() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}

std::optional<QString> FakeScreens::displayUuid(quint32 displayNumber) {
    std::lock_guard lock(m_mutex);
    const auto found = m_uuids.constFind(displayNumber);
    if (found == m_uuids.constEnd())
        return std::nullopt;
    return *found;
}

void FakeScreens::setScreens(QList<Screen> screens) {
    std::lock_guard lock(m_mutex);
    m_screens = std::move(screens);
}

void FakeScreens::setUuid(quint32 displayNumber, const QString& uuid) {
    std::lock_guard lock(m_mutex);
    m_uuids.insert(displayNumber, uuid);
}

void FakeScreens::addScreen(quint32 number, const std::optional<QString>& uuid, const QString& name,
                            const Rect& frame, const Rect& visibleFrame) {
    std::lock_guard lock(m_mutex);
    m_screens.append(Screen{QVariant::fromValue(number), name, frame, visibleFrame});
    if (uuid)
        m_uuids.insert(number, *uuid);
}

QHash<QString, QString> FakeScreens::formerIds() {
    std::lock_guard lock(m_mutex);
    return m_formerIds;
}

void FakeScreens::setFormerIds(QHash<QString, QString> formerIds) {
    std::lock_guard lock(m_mutex);
    m_formerIds = std::move(formerIds);
}

void FakeScreens::clear() {
    std::lock_guard lock(m_mutex);
    // The failure switch and the read count survive: after setFailing(true), screens() still
    // answers nothing once cleared.
    m_screens.clear();
    m_uuids.clear();
    m_formerIds.clear();
}

} // namespace quillamore
