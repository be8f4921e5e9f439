/*
 * Carries work and reports between the program and the script inside KWin over D-Bus. Calls arrive
 * at the endpoint on the bridge's thread, pass the sender check and update state under one mutex;
 * callers waiting in waitForReport or apply are then woken through the condition variable. Work
 * travels as the reply to a call the script left open: apply answers that call at once, or queues
 * the batch until the script asks again. load must succeed before apply hands out anything, and
 * unload or lost ends that.
 */
#include "platform/kwin/ScriptBridge.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QFileInfo>

namespace quillamore::kwin {

namespace {

const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
// Bounds each blocking call to KWin. load can make four of them (unload, load and two tries at
// run), so it may block for about 4 x 2000 = 8000 ms.
constexpr int kwinTimeoutMs = 2000;

QByteArray stopWork() {
    return QByteArrayLiteral("{\"stop\":true}");
}

// KWin 6 puts a loaded script at /Scripting/Script<id>, 5.27 at /<id>.
QStringList scriptPaths(int id) {
    return {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)};
}

} // namespace

// The owner's unique bus name is cached, so repeated calls from the same KWin need no lookup. If
// the cache holds :1.20 and a call comes from :1.57, the bus is asked who owns the service now:
// the call passes if that is :1.57 and gets an error reply otherwise. Only the endpoint's thread
// touches the cache, so it has no lock.
bool ScriptEndpoint::fromKwin() {
    const QString sender = message().service();
    if (sender.isEmpty() || sender != m_kwinOwner) {
        // KWin may have started again since: its owner is asked, not assumed
        const QDBusReply<QString> owner = connection().interface()->serviceOwner(kwinService);
        m_kwinOwner = owner.isValid() ? owner.value() : QString();
    }
    if (!sender.isEmpty() && sender == m_kwinOwner)
        return true;
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("Only KWin (the owner of org.kde.KWin) may call org.quillamore.KWin1."));
    return false;
}

void ScriptEndpoint::Report(const QString& json) {
    if (fromKwin())
        m_bridge.reportCame(json.toUtf8());
}

QString ScriptEndpoint::NextWork(const QString&) {
    if (!fromKwin())
        return {};
    // With a delayed reply Qt ignores the value returned below. The call stays open until
    // sendLocked answers it, so the script need not poll.
    setDelayedReply(true);
    m_bridge.workAsked(message());
    return {};
}

void ScriptEndpoint::Applied(const QString& json) {
    if (fromKwin())
        m_bridge.appliedCame(json.toUtf8());
}

ScriptBridge::ScriptBridge(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    m_thread.setObjectName(QStringLiteral("Quillamore.kwin-bridge"));
    // The endpoint gets no parent because Qt does not move an object with a parent to another
    // thread; the destructor therefore has to delete it.
    m_endpoint = new ScriptEndpoint(*this);
    m_endpoint->moveToThread(&m_thread);
    m_thread.start();
}

ScriptBridge::~ScriptBridge() {
    // The order matters: unload may still answer a held call, unregistering stops new ones, and
    // the endpoint is deleted while its thread still runs an event loop. Since that deletion
    // blocks, the destructor must not run on m_thread, where it would wait for itself.
    unload();
    m_bus.unregisterObject(bridgePath);
    // the endpoint ends on its own thread, where it answers calls
    QMetaObject::invokeMethod(
        m_endpoint, [endpoint = m_endpoint] { delete endpoint; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool ScriptBridge::load(const QString& scriptPath) {
    if (!QFileInfo(scriptPath).isFile())
        return false;
    if (!m_bus.objectRegisteredAt(bridgePath) &&
        !m_bus.registerObject(bridgePath, bridgeInterface, m_endpoint,
                              QDBusConnection::ExportScriptableSlots))
        return false;
    QDBusMessage unloadOld = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                            QStringLiteral("unloadScript"));
    unloadOld << scriptName;
    // The answer is ignored, since having no old copy to unload is no reason to stop.
    m_bus.call(unloadOld, QDBus::Block, kwinTimeoutMs);

    QDBusMessage loadCall = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                           QStringLiteral("loadScript"));
    loadCall << QFileInfo(scriptPath).absoluteFilePath() << scriptName;
    const QDBusMessage loadedAnswer = m_bus.call(loadCall, QDBus::Block, kwinTimeoutMs);
    if (loadedAnswer.type() != QDBusMessage::ReplyMessage || loadedAnswer.arguments().isEmpty())
        return false;
    bool ok = false;
    const int id = loadedAnswer.arguments().constFirst().toInt(&ok);
    if (!ok || id < 0)
        return false;
    // the script may ask for work before KWin has answered the call that runs it
    {
        std::lock_guard lock(m_mutex);
        m_loaded = true;
    }
    for (const QString& path : scriptPaths(id)) {
        const QDBusMessage run =
            m_bus.call(QDBusMessage::createMethodCall(
                           kwinService, path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")),
                       QDBus::Block, kwinTimeoutMs);
        // An error reply only means this path does not exist or would not run, so the next one is
        // tried. For id 4 that is /Scripting/Script4, then /4.
        if (run.type() == QDBusMessage::ReplyMessage) {
            emit loadedChanged();
            return true;
        }
    }
    // Neither path ran, so the early flag is taken back: apply then returns nothing at once, and a
    // script asking for work is told to stop.
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    return false;
}

void ScriptBridge::unload() {
    {
        std::lock_guard lock(m_mutex);
        // Makes a second unload, or the destructor's after lost, a no-op without a D-Bus call or a
        // signal.
        if (!m_loaded)
            return;
        m_loaded = false;
        m_work.clear();
        sendLocked(stopWork());
    }
    // The lock is released before this blocking call, so the endpoint's thread can go on handling
    // calls while KWin answers.
    QDBusMessage call = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
                                                       QStringLiteral("unloadScript"));
    call << scriptName;
    m_bus.call(call, QDBus::Block, kwinTimeoutMs);
    emit loadedChanged();
}

void ScriptBridge::lost() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_loaded && !m_report)
            return;
        m_loaded = false;
        m_report.reset();
        m_work.clear();
        // its call went with it
        m_held.reset();
        // m_reports is not reset, so a count taken before the loss still works with waitForReport
        // once a new script reports.
        ++m_windowsGeneration;
    }
    m_changed.notify_all();
    emit loadedChanged();
}

bool ScriptBridge::loaded() const {
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

quint64 ScriptBridge::windowsGeneration() const {
    std::lock_guard lock(m_mutex);
    return m_windowsGeneration;
}

std::optional<Report> ScriptBridge::report() const {
    std::lock_guard lock(m_mutex);
    return m_report;
}

quint64 ScriptBridge::reports() const {
    std::lock_guard lock(m_mutex);
    return m_reports;
}

bool ScriptBridge::waitForReport(quint64 after, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // Comparing counts means a report that came before the wait began is not missed: with `after`
    // 4 and a count of 5 this returns true at once.
    return m_changed.wait_for(lock, timeout, [&] { return m_reports > after; });
}

bool ScriptBridge::sendLocked(const QByteArray& work) {
    if (!m_held)
        return false;
    m_bus.send(m_held->createReply(QString::fromUtf8(work)));
    // A D-Bus call takes one reply, so the held call is dropped as soon as it is answered. The
    // result tells apply whether the batch went out or has to be queued.
    m_held.reset();
    return true;
}

void ScriptBridge::reportCame(const QByteArray& json) {
    // An unreadable report leaves the last good one and the count as they were, and wakes nobody.
    auto read = readReport(json);
    if (!read)
        return;
    ReportChange change;
    {
        std::lock_guard lock(m_mutex);
        // Compared before the new report is moved in, while m_report still holds the old one.
        change = reportChange(m_report, *read);
        // with the report, so a scan that read the count before it is taken again after
        if (change.windows)
            ++m_windowsGeneration;
        m_report = std::move(read);
        ++m_reports;
    }
    m_changed.notify_all();
    // Emitted without the lock, so a directly connected slot can call report() or apply() without
    // a deadlock on the mutex.
    emit reported(change);
}

void ScriptBridge::workAsked(const QDBusMessage& call) {
    std::lock_guard lock(m_mutex);
    // the script asked again, having waited long enough: the older call is answered with nothing
    sendLocked(QByteArrayLiteral("{}"));
    m_held = call;
    if (!m_loaded) {
        sendLocked(stopWork());
        return;
    }
    if (!m_work.empty()) {
        // One batch per call: the oldest goes out now, and the rest wait for the script's next
        // calls.
        sendLocked(m_work.front().second);
        m_work.pop_front();
    }
}

void ScriptBridge::appliedCame(const QByteArray& json) {
    const auto applied = readApplied(json);
    if (!applied)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_applied[applied->batch] = applied->codes;
        // the answers to batches nobody waits for any more
        while (m_applied.size() > 8)
            m_applied.erase(m_applied.begin());
    }
    m_changed.notify_all();
}

std::optional<QList<int>> ScriptBridge::apply(const QList<Placement>& placements,
                                              std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (!m_loaded)
        return std::nullopt;
    const quint64 batch = ++m_batch;
    const QByteArray work = batchWork(batch, placements);
    // A batch is sent directly only when nothing is queued; otherwise it would overtake earlier
    // ones.
    if (!m_work.empty() || !sendLocked(work))
        m_work.emplace_back(batch, work);
    // The wait releases the mutex, which lets the endpoint's thread store the answer. Looking for
    // this batch's own number keeps callers waiting at the same time from taking each other's
    // codes.
    const bool answered = m_changed.wait_for(lock, timeout, [&] { return m_applied.count(batch) > 0; });
    if (!answered) {
        std::erase_if(m_work, [&](const auto& w) { return w.first == batch; });
        return std::nullopt;
    }
    QList<int> codes = m_applied[batch];
    m_applied.erase(batch);
    // Codes are matched to placements by position, so a list of another length cannot be assigned
    // to them.
    if (codes.size() != placements.size())
        return std::nullopt;
    return codes;
}

} // namespace quillamore::kwin
