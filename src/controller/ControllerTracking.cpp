#include "controller/ControllerPrivate.h"
#include "controller/Logging.h"
#include "model/FormerIds.h"
#include "platform/Screens.h"

#include <algorithm>
#include <cmath>

namespace quillamore {

namespace {

const QString systemBarrier = QStringLiteral("system");
const QString screensBarrier = QStringLiteral("screens");
const QString sessionBarrier = QStringLiteral("session");
const QString lockBarrier = QStringLiteral("lock");
const QString sessionStateBarrier = QStringLiteral("session-state");

QSet<QString> idsOf(const QList<Display>& displays) {
    QSet<QString> ids;
    for (const Display& display : displays)
        ids.insert(display.id);
    return ids;
}

} // namespace

void Controller::start() {
    Batch batch(*this);
    // displays that cannot be read yet arrive with a later tick, as a change
    publish(m_displays, freshDisplays().value_or(QList<Display>{}));
    adoptFormerIds();

    Notifications* centre = m_services.notifications;
    const auto barrier = [this](void (Controller::*change)(const QString&), const QString& name) {
        return [this, change, name] {
            Batch inner(*this);
            (this->*change)(name);
        };
    };
    m_observers = {
        connect(centre, &Notifications::willSleep, this, barrier(&Controller::suspend, systemBarrier)),
        connect(centre, &Notifications::didWake, this, barrier(&Controller::resume, systemBarrier)),
        connect(centre, &Notifications::screensDidSleep, this, barrier(&Controller::suspend, screensBarrier)),
        connect(centre, &Notifications::screensDidWake, this, barrier(&Controller::resume, screensBarrier)),
        connect(centre, &Notifications::sessionDidResignActive, this,
                barrier(&Controller::suspend, sessionBarrier)),
        connect(centre, &Notifications::sessionDidBecomeActive, this,
                barrier(&Controller::resume, sessionBarrier)),
        connect(centre, &Notifications::screenIsLocked, this, barrier(&Controller::suspend, lockBarrier)),
        connect(centre, &Notifications::screenIsUnlocked, this, barrier(&Controller::resume, lockBarrier)),
        connect(centre, &Notifications::screenParametersChanged, this,
                [this](double secondsAgo) {
                    Batch inner(*this);
                    updateDisplays(secondsAgo);
                }),
        connect(centre, &Notifications::screensBlinked, this,
                [this](double secondsAgo) {
                    Batch inner(*this);
                    updateDisplays(secondsAgo, true);
                }),
        connect(centre, &Notifications::accessMayHaveChanged, this, &Controller::tick),
        // a change ends the samples that stood; the next one is a scan
        connect(centre, &Notifications::windowsMayHaveChanged, this,
                [this] {
                    if (m_samplesStand)
                        Batch inner(*this);
                }),
    };

    if (inactiveSession())
        suspend(sessionStateBarrier);
    // restore the connected setup's layout shortly after launch
    scheduleRecovery(false);
    m_running = true;
    tick();
}

void Controller::stop() {
    Batch batch(*this);
    // the windows' last positions, so a quit keeps them
    saveCheckpoint();
    invalidate();
    m_running = false;
    m_timer.stop();
    m_alarm.stop();
    m_alarmDue.reset();
    for (const QMetaObject::Connection& observer : std::as_const(m_observers))
        disconnect(observer);
    m_observers.clear();
}

void Controller::saveCheckpoint() {
    Batch batch(*this);
    if (!m_automatic || m_suspended)
        return;
    if (const auto checkpoint = m_samples.checkpoint(now()))
        save(*checkpoint);
}

void Controller::tick() {
    Batch batch(*this);
    const Trust trust = m_services.accessibility->isProcessTrusted();
    m_trustUnanswered = trust == Trust::unknown;
    // a check the server did not answer leaves access as it was
    const bool trusted = trust == Trust::unknown ? m_trusted : trust == Trust::trusted;
    if (trusted != m_trusted) {
        qCDebug(logSession) << (trusted ? "window access granted" : "window access lost");
        // the windows' places just before the window manager left, which the restore on its return
        // puts back
        if (!trusted)
            saveCheckpoint();
        publish(m_focusedWindow, std::nullopt);
        publish(m_trusted, trusted);
        publish(m_undoLayout, std::nullopt);
        invalidate();
        m_samples = {};
        // another window manager may answer otherwise
        m_lastScan.reset();
        if (m_trusted)
            scheduleRecovery(false);
    }
    if (inactiveSession())
        suspend(sessionStateBarrier);
    else
        resume(sessionStateBarrier);
    updateDisplays();
    automaticStep();
}

void Controller::suspend(const QString& barrier) {
    if (m_barriers.contains(barrier))
        return;
    qCDebug(logSession) << "suspended by" << barrier;
    m_barriers.insert(barrier);
    if (m_suspended)
        return;
    publish(m_suspended, true);
    dismissOverlays();
    publish(m_focusedWindow, std::nullopt);
    publish(m_undoLayout, std::nullopt);
    invalidate();
    if (m_automatic) {
        // the first barrier keeps what the desk looked like just before it
        if (const auto checkpoint = m_samples.checkpoint(now()))
            save(*checkpoint);
        if (!(m_waiting && !m_recovery.expected.isEmpty()))
            m_recovery.expected = idsOf(m_displays);
    }
    m_samples = {};
    publish(m_waiting, false);
}

void Controller::resume(const QString& barrier) {
    if (!m_barriers.remove(barrier))
        return;
    qCDebug(logSession) << barrier << "ended";
    if (!m_barriers.isEmpty())
        return;
    publish(m_suspended, false);
    updateDisplays();
    scheduleRecovery(true);
}

void Controller::updateDisplays(double secondsAgo, bool blinked) {
    // a read that failed keeps the last known displays: it is not an unplug
    std::optional<QList<Display>> read = freshDisplays();
    m_displaysUnanswered = !read;
    if (!read || (*read == m_displays && !blinked))
        return;
    QList<Display> fresh = std::move(*read);
    if (fresh == m_displays)
        qCDebug(logDisplays) << "a display went and came back";
    else if (logDisplays().isDebugEnabled()) {
        const QStringList setups = logNames::setups({m_displays, fresh}, m_profiles);
        // the same displays elsewhere, in another size, or with another panel on them
        if (Display::key(fresh) == Display::key(m_displays))
            qCDebug(logDisplays).noquote()
                << "displays moved or resized:" << setups[1] << logNames::listed(fresh, m_displayNames);
        else
            qCDebug(logDisplays).noquote() << "displays changed:" << setups[0] << "->" << setups[1]
                                           << logNames::listed(fresh, m_displayNames);
    }
    dismissOverlays();
    publish(m_focusedWindow, std::nullopt);
    publish(m_undoLayout, std::nullopt);
    invalidate();
    if (m_automatic && !m_suspended) {
        // the samples were taken on the old displays, so this keeps the old setup's layout
        if (const auto checkpoint = m_samples.checkpoint(now()))
            save(*checkpoint);
        if (!m_waiting && m_recovery.expected.isEmpty())
            m_recovery.expected = idsOf(m_displays);
    }
    m_samples = {};
    publish(m_displays, std::move(fresh));
    adoptFormerIds();
    if (!m_suspended)
        scheduleRecovery(true, secondsAgo);
}

void Controller::adoptFormerIds() {
    const QHash<QString, QString> formerIds = m_services.screens->formerIds();
    if (formerIds.isEmpty())
        return;
    if (auto names = adoptFormerNames(m_displayNames, formerIds))
        keepDisplayNames(std::move(*names));
    if (!m_canWrite)
        return;
    const auto profiles = adoptFormerSetup(m_profiles, m_displays, formerIds);
    if (!profiles)
        return;
    // kept in memory when the write fails, so this run still finds the setup
    if (const auto error = m_store.write(*profiles))
        publish(m_storeError, std::optional<QString>(tr("Could not save this setup. %1").arg(*error)));
    qCDebug(logDisplays).noquote() << "setup saved by an older version found:" << Display::key(m_displays);
    publish(m_profiles, *profiles);
}

void Controller::scheduleRecovery(bool allowReconnect, double secondsAgo) {
    publish(m_waiting, m_automatic && !m_suspended);
    // the displays have been settling since the change began, not since it was reported
    const Date time = now().adding(-std::clamp(secondsAgo, 0.0, settleDelay));
    m_recovery.stableAfter = time.adding(settleDelay);
    if (allowReconnect)
        m_recovery.reconnectUntil = time.adding(reconnectWindow);
}

void Controller::invalidate() {
    if (m_token)
        m_token->stop();
    m_token.reset();
    publish(m_acting, false);
}

void Controller::alarm() {
    Batch batch(*this);
    m_alarmDue.reset();
    automaticStep();
}

void Controller::armAlarm() {
    std::optional<Date> due;
    m_samplesStand = false;
    // running, and the automatic step could act; a run in progress arms it again when it ends
    if (m_running && m_trusted && m_automatic && !m_showingRestoreNotice && !m_suspended &&
        !m_displays.isEmpty() && !m_token) {
        if (!m_waiting) {
            due = m_lastSample.adding(sampleInterval);
            // Nothing a scan reads has changed: the samples stand as the last scan, counted when the
            // controller next acts, and nothing needs to wake for them.
            if (*due > now() && scanStands()) {
                m_samplesStand = true;
                due.reset();
            }
        } else if (now() < m_recovery.stableAfter)
            due = m_recovery.stableAfter;
        else
            due = m_recovery.reconnectUntil; // displays still missing: the reconnect window ends it
    }
    // Something due already could not act just now (a capture refused, say); the next tick tries again,
    // rather than an alarm that would go off at once, over and over.
    const bool overdue = due && *due <= now();
    if (overdue)
        due.reset();
    followTicks(overdue);
    if (due == m_alarmDue && (!due || m_alarm.isActive()))
        return;
    m_alarmDue = due;
    if (!due) {
        m_alarm.stop();
        return;
    }
    m_alarm.start(int(std::ceil(due->since(now()) * 1000)));
}

bool Controller::scanStands() {
    if (!m_lastScan || m_lastScan->displays != m_displays)
        return false;
    const std::optional<quint64> generation = m_services.accessibility->windowsGeneration();
    return generation && *generation == m_lastScan->generation;
}

void Controller::catchUpSamples() {
    if (!std::exchange(m_samplesStand, false) || !m_lastScan)
        return;
    // the alarm would have gone off at each of these moments and found the windows as they were
    const Date time = now();
    // step by step, as the alarm moves the time, so the moment is the same to the last bit
    Date due = m_lastSample;
    int count = 0;
    while (due.adding(sampleInterval) <= time) {
        due = due.adding(sampleInterval);
        ++count;
    }
    if (count == 0)
        return;
    m_lastSample = due;
    qCDebug(logCapture).nospace().noquote()
        << "sample on " << logNames::setup(m_lastScan->displays, m_profiles)
        << ": the windows as the last scan found them, " << count << " samples since";
    takeSample(m_lastScan->displays, due, m_lastScan->scan);
}

void Controller::followTicks(bool stepOverdue) {
    if (!m_running) {
        m_timer.stop();
        return;
    }
    const bool needed = !m_announced || stepOverdue || m_trustUnanswered || m_displaysUnanswered;
    if (needed && !m_timer.isActive())
        m_timer.start();
    else if (!needed && m_timer.isActive())
        m_timer.stop();
}

void Controller::automaticStep() {
    if (!m_trusted || !m_automatic || m_showingRestoreNotice || m_suspended || m_displays.isEmpty() ||
        m_token)
        return;
    const Date time = now();
    if (m_waiting) {
        const QSet<QString> ids = idsOf(m_displays);
        if (time < m_recovery.stableAfter)
            return;
        const bool missingOnly = ids.size() < m_recovery.expected.size() && m_recovery.expected.contains(ids);
        if (missingOnly && time < m_recovery.reconnectUntil)
            return;
        publish(m_waiting, false);
        m_recovery.expected.clear();
        qCDebug(logRestore) << "displays settled; restoring" << (current() ? "the saved layout" : "nothing");
        if (const auto profile = current()) {
            apply(profile->layout, true, false);
            return;
        }
    }
    if (time.since(m_lastSample) >= sampleInterval)
        capture(CapturePurpose::sample());
}

} // namespace quillamore
