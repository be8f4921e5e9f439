#include "controller/ControllerPrivate.h"
#include "controller/Logging.h"
#include "desktop/WindowAccess.h"

#include <QMap>

namespace quillamore {

void Controller::capture(const CapturePurpose& purpose, std::function<void(const QUuid&)> onPinSaved) {
    Batch batch(*this);
    const bool isSample = purpose.kind == CapturePurpose::Kind::sample;
    if (m_acting || !m_trusted || m_suspended || m_displays.isEmpty() || inactiveSession())
        return;
    if (!isSample) {
        // a user's capture outranks a sample in progress and ends any wait for displays
        invalidate();
        publish(m_waiting, false);
        m_recovery.expected.clear();
    }
    if (m_token)
        return;

    const QList<Display> snapshot = m_displays;
    m_lastSample = now();
    // nothing changed since the last scan: it is the sample, without asking the platform again
    if (isSample && scanStands()) {
        qCDebug(logCapture).nospace().noquote() << "sample on " << logNames::setup(snapshot, m_profiles)
                                                << ": the windows as the last scan found them";
        takeSample(snapshot, m_lastSample, m_lastScan->scan);
        return;
    }

    auto token = std::make_shared<WorkToken>();
    m_token = token;
    if (!isSample)
        publish(m_acting, true);
    // read before the scan, so a change the scan races is counted after it
    const std::optional<quint64> generation = m_services.accessibility->windowsGeneration();

    // the callback stays one object; only its owner pointer travels through the worker
    auto callback = std::make_shared<std::function<void(const QUuid&)>>(std::move(onPinSaved));
    m_services.worker->async([this, access = m_access, relay = m_relay, clock = m_services.clock, token,
                              snapshot, purpose, callback, generation] {
        const WindowAccess::Scan scan = access->scan(snapshot, [token] { return token->stopped(); });
        const Date date = clock->now();
        relay->post([this, token, purpose, callback, snapshot, date, scan, generation] {
            finishCapture(token, purpose, *callback, snapshot, date, scan, generation);
        });
    });
}

void Controller::finishCapture(const WorkTokenPtr& token, const CapturePurpose& purpose,
                               const std::function<void(const QUuid&)>& onPinSaved,
                               const QList<Display>& snapshot, const Date& date,
                               const WindowAccess::Scan& scan, std::optional<quint64> generation) {
    // superseded or stopped: the result belongs to nobody
    if (m_token != token)
        return;
    Batch batch(*this);
    if (!endRun(snapshot))
        return;
    if (m_suspended)
        return;

    const bool isSample = purpose.kind == CapturePurpose::Kind::sample;
    if (logCapture().isDebugEnabled()) {
        // how many windows of which applications; titles stay out of the log
        QMap<QString, int> perApp;
        for (const SavedWindow& window : scan.windows)
            ++perApp[window.app];
        QStringList counts;
        for (auto it = perApp.cbegin(); it != perApp.cend(); ++it)
            counts.append(QStringLiteral("%1 ×%2").arg(it.key()).arg(it.value()));
        qCDebug(logCapture).nospace().noquote()
            << (isSample ? "sample" : "capture") << " on " << logNames::setup(snapshot, m_profiles) << ": "
            << scan.windows.size() << " windows" << (counts.isEmpty() ? "" : " (") << counts.join(", ")
            << (counts.isEmpty() ? "" : ")") << (scan.failed ? ", the desk could not be read" : "")
            << (scan.failedApps.isEmpty() ? "" : ", unread: ")
            << QStringList(scan.failedApps.cbegin(), scan.failedApps.cend()).join(", ");
    }
    // only a scan that read every application can stand for the next ones
    if (generation && !scan.failed && scan.failedApps.isEmpty())
        m_lastScan = LastScan{*generation, snapshot, scan};
    else
        m_lastScan.reset();
    if (scan.failed) {
        // nothing is known of the desk: no sample, and the user hears why nothing was saved
        if (!isSample)
            publish(m_message, WindowAccess::unreadable());
        return;
    }
    const QList<SavedWindow>& windows = scan.windows;
    const QSet<QString>& failedApps = scan.failedApps;
    if (windows.isEmpty()) {
        if (!isSample)
            publish(m_message, tr("No available standard windows to save."));
        return;
    }

    Layout layout{date, snapshot, windows};
    switch (purpose.kind) {
    case CapturePurpose::Kind::newPin:
    case CapturePurpose::Kind::editPin: {
        const std::optional<QUuid> existing =
            purpose.kind == CapturePurpose::Kind::editPin ? std::optional<QUuid>(purpose.pin) : std::nullopt;
        const auto saved = savePinnedLayout(Display::key(snapshot), existing, purpose.name, layout);
        if (!saved)
            return;
        m_samples.record(layout);
        if (onPinSaved)
            onPinSaved(*saved);
        return;
    }
    case CapturePurpose::Kind::sample:
    case CapturePurpose::Kind::checkpoint:
        break;
    }

    std::optional<Layout> base = m_samples.latest;
    if (!base) {
        if (const auto profile = current())
            base = profile->layout;
    }
    if (base && !failedApps.isEmpty()) {
        // windows of applications that could not be read this time keep their last known place
        QSet<QUuid> scanned;
        for (const SavedWindow& window : windows)
            scanned.insert(window.id);
        for (const SavedWindow& window : std::as_const(base->windows)) {
            if (failedApps.contains(window.app) && !scanned.contains(window.id))
                layout.windows.append(window);
        }
    }

    if (purpose.kind == CapturePurpose::Kind::checkpoint) {
        m_samples = {};
        m_samples.record(layout);
        save(layout);
        if (!m_storeError) {
            const int count = int(layout.windows.size());
            publish(m_message, tr("Saved %n window(s) for %1.", nullptr, count).arg(setupName()));
        }
        return;
    }

    m_samples.record(layout);
    if (!current())
        save(layout);
}

void Controller::takeSample(const QList<Display>& snapshot, const Date& date, WindowAccess::Scan scan) {
    if (scan.windows.isEmpty())
        return;
    const Layout layout{date, snapshot, std::move(scan.windows)};
    m_samples.record(layout);
    if (!current())
        save(layout);
}

} // namespace quillamore
