#pragma once

#include "platform/Screens.h"
#include "platform/x11/X11Windows.h"

#include <map>
#include <mutex>

namespace quillamore {

class X11EventWatcher;

// Screens from RandR 1.5 monitors; ids and names from the EDID of each monitor's first output.
class X11Screens : public Screens {
public:
    explicit X11Screens(x11::ConnectionPool& pool);

    // With a running watcher, a list read on its thread is kept until the watcher sees a change.
    void setWatcher(X11EventWatcher* watcher) { m_watcher = watcher; }

    std::optional<QList<Screen>> screens() override;
    std::optional<QString> displayUuid(quint32 displayNumber) override;
    QHash<QString, QString> formerIds() override;

    void setTimeout(double seconds) { m_timeout = seconds; }

    // A rectangle in root coordinates in the y-up screen space whose origin is the primary's
    // bottom-left corner.
    static Rect toScreenSpace(const x11::PixelRect& r, const x11::PixelRect& primary);

private:
    x11::ConnectionPool& m_pool;
    double m_timeout = 0.35;
    // The ids of the outputs the last screen list named, so the ids of a list never need another
    // round trip that could fail on its own.
    std::mutex m_mutex;
    std::map<quint32, QString> m_uuids;
    QHash<QString, QString> m_formerIds;
    X11EventWatcher* m_watcher = nullptr;
    std::optional<QList<Screen>> m_kept;
    quint64 m_keptGeneration = 0;

    std::optional<QList<Screen>> read();
};

} // namespace quillamore
