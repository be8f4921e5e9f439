#include "platform/ScreenChanges.h"

#include <QDataStream>
#include <QIODevice>

#include <utility>

namespace quillamore {

void ScreenChanges::eventAt(TimePoint when) {
    if (!m_began)
        m_began = when;
}

void ScreenChanges::settle(const QList<Screen>& screens, TimePoint now, Notifications& notifications) {
    const std::optional<TimePoint> began = std::exchange(m_began, std::nullopt);
    const bool monitorLeft = std::exchange(m_monitorLeft, false);
    const double secondsAgo = began ? std::chrono::duration<double>(now - *began).count() : 0.0;
    QByteArray current = signature(screens);
    if (current == m_signature) {
        if (monitorLeft)
            emit notifications.screensBlinked(secondsAgo);
        return;
    }
    m_signature = std::move(current);
    emit notifications.screenParametersChanged(secondsAgo);
}

QByteArray ScreenChanges::signature(const QList<Screen>& screens) {
    QByteArray signature;
    QDataStream out(&signature, QIODevice::WriteOnly);
    for (const Screen& s : screens) {
        out << s.screenNumber << s.localizedName << s.frame.x << s.frame.y << s.frame.width << s.frame.height
            << s.visibleFrame.x << s.visibleFrame.y << s.visibleFrame.width << s.visibleFrame.height;
    }
    return signature;
}

} // namespace quillamore
