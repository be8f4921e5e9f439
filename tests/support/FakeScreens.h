#pragma once

#include "platform/Screens.h"

#include <QHash>

#include <mutex>

namespace quillamore {

// A recorded screen list. A display number without a UUID in the map answers nothing, as a substitute
// platform may. The list can be made to fail, as a read the server did not answer in time.
class FakeScreens final : public Screens {
public:
    std::optional<QList<Screen>> screens() override;
    std::optional<QString> displayUuid(quint32 displayNumber) override;
    QHash<QString, QString> formerIds() override;

    void setScreens(QList<Screen> screens);
    void setUuid(quint32 displayNumber, const QString& uuid);
    // A screen numbered `number` whose UUID is `uuid` (none: the number has no UUID).
    void addScreen(quint32 number, const std::optional<QString>& uuid, const QString& name, const Rect& frame,
                   const Rect& visibleFrame);
    // Former id -> id now, as a backend reads them beside the list.
    void setFormerIds(QHash<QString, QString> formerIds);
    void clear();
    // Reads fail (true) or answer the list again (false).
    void setFailing(bool failing);
    int reads() const;

private:
    mutable std::mutex m_mutex;
    QList<Screen> m_screens;
    QHash<quint32, QString> m_uuids;
    QHash<QString, QString> m_formerIds;
    bool m_failing = false;
    int m_reads = 0;
};

} // namespace quillamore
