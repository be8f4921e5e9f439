#include "platform/ScreenChanges.h"

#include <QDataStream>
#include <QIODevice>

#include <utility>

namespace quillamore {

ScreenChanges::ScreenChanges(Screens& screens, Notifications& notifications, std::chrono::milliseconds settle,
                             std::chrono::milliseconds retry)
    : m_screens(screens)
    , m_notifications(notifications) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle);
    m_settle.callOnTimeout([this] { compare(); });
    m_retry.setSingleShot(true);
    m_retry.setInterval(retry);
    m_retry.callOnTimeout([this] { compare(); });
}

void ScreenChanges::start() {
    if (const auto now = m_screens.screens())
        m_signature = signature(*now);
}

void ScreenChanges::eventCame() {
    eventAt(std::chrono::steady_clock::now());
    m_retry.stop();
    m_settle.start();
}

void ScreenChanges::compare() {
    const std::optional<QList<Screen>> now = m_screens.screens();
    if (!now) {
        m_retry.start();
        return;
    }
    settle(*now, std::chrono::steady_clock::now());
}

void ScreenChanges::eventAt(TimePoint when) {
    if (!m_began)
        m_began = when;
}

void ScreenChanges::settle(const QList<Screen>& screens, TimePoint now) {
    const std::optional<TimePoint> began = std::exchange(m_began, std::nullopt);
    const bool monitorLeft = std::exchange(m_monitorLeft, false);
    const double secondsAgo = began ? std::chrono::duration<double>(now - *began).count() : 0.0;
    QByteArray current = signature(screens);
    if (current == m_signature) {
        if (monitorLeft)
            emit m_notifications.screensBlinked(secondsAgo);
        return;
    }
    m_signature = std::move(current);
    emit m_notifications.screenParametersChanged(secondsAgo);
}

QByteArray ScreenChanges::signature(const QList<Screen>& screens) {
    QByteArray signature;
    QDataStream out(&signature, QIODevice::WriteOnly);
    for (const Screen& s : screens) {
        out << s.screenNumber << s.localizedName << s.frame.x << s.frame.y << s.frame.width << s.frame.height
            << s.visibleFrame.x << s.visibleFrame.y << s.visibleFrame.width << s.visibleFrame.height;
        // the list just read holds the ids, so this asks the server nothing
        if (s.screenNumber.isValid())
            out << m_screens.displayUuid(s.screenNumber.toUInt()).value_or(QString());
    }
    return signature;
}

void ScreenPower::heard(bool on, Notifications& notifications) {
    const bool wasOn = m_on.value_or(true);
    m_on = on;
    if (wasOn && !on)
        emit notifications.screensDidSleep();
    else if (!wasOn && on)
        emit notifications.screensDidWake();
}

} // namespace quillamore
