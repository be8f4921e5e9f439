/*
 * Sets the controller up from its services and stored profiles, and holds the small operations
 * that its captures, restores and settings build on. Window work ends as results queued in the
 * relay, which deliverResults() runs on the main thread. Profile changes go through commit(),
 * which writes the file before it replaces the profiles in memory. Published fields are set
 * through publish(), which calls markChanged() to emit the signal at once or leave a mark while a
 * batch is open.
 */
#include "controller/ControllerPrivate.h"
#include "desktop/Desktop.h"
#include "desktop/WindowAccess.h"

#include <QSocketNotifier>
#include <QVariantHash>
#include <QVariantMap>

namespace quillamore {

namespace {

const QString automaticKey = QStringLiteral("automatic");
const QString displayNamesKey = QStringLiteral("displayNames");

// The user's display names, or none at all when the stored value is not a map of strings.
QMap<QString, QString> readDisplayNames(const QVariant& stored) {
    QMap<QString, QString> names;
    QVariantMap map;
    if (stored.typeId() == QMetaType::QVariantMap) {
        map = stored.toMap();
    } else if (stored.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = stored.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
    } else {
        return names;
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // One value of another type discards the whole map: {"A": "Left", "B": 3} gives no names,
        // not just "A".
        if (it.value().typeId() != QMetaType::QString)
            return {};
        names.insert(it.key(), it.value().toString());
    }
    return names;
}

} // namespace

Controller::Controller(const Services& services, ProfileStore store, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_store(std::move(store))
    , m_relay(std::make_shared<Relay>(this)) {
    // The login item is not asserted because it may be null; m_loginStatus then stays
    // notRegistered.
    Q_ASSERT(m_services.screens && m_services.session && m_services.accessibility && m_services.workspace &&
             m_services.notifications && m_services.defaults && m_services.clock && m_services.worker);

    // a server too busy to answer now is looked at again on the first tick
    m_trusted = m_services.accessibility->isProcessTrusted() == Trust::trusted;
    if (m_services.loginItem)
        m_loginStatus = m_services.loginItem->status();

    m_access =
        std::make_shared<WindowAccess>(*m_services.accessibility, *m_services.workspace, *m_services.clock);

    m_displayNames = readDisplayNames(m_services.defaults->value(displayNamesKey));
    const QVariant automatic = m_services.defaults->value(automaticKey);
    // A value that is missing or not a bool counts as on, so a stored string "false" still gives
    // true.
    m_automatic = automatic.typeId() == QMetaType::Bool ? automatic.toBool() : true;

    auto loaded = m_store.load();
    if (auto* profiles = std::get_if<Profiles>(&loaded)) {
        m_profiles = std::move(*profiles);
    } else if (auto* failure = std::get_if<ProfileStore::Failure>(&loaded)) {
        // keep the file as it is for the user; nothing is written this run
        m_canWrite = false;
        // With m_canWrite off, commit() returns before it reaches the store, and so leaves this
        // error standing.
        m_storeError = tr("Your saved setups could not be read. The original file is preserved. %1")
                           .arg(failure->description);
    }

    if (const int wake = m_relay->wakeDescriptor(); wake >= 0) {
        m_resultsArrived = std::make_unique<QSocketNotifier>(wake, QSocketNotifier::Read);
        connect(m_resultsArrived.get(), &QSocketNotifier::activated, this, &Controller::deliverResults);
    }

    m_timer.setInterval(int(tickInterval * 1000));
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Controller::tick);
    m_alarm.setSingleShot(true);
    // Qt lets a coarse timer stray by up to 5 percent, which is 150 ms on the 3 second settle
    // delay; the alarm is there to hit the due moment.
    m_alarm.setTimerType(Qt::PreciseTimer);
    connect(&m_alarm, &QTimer::timeout, this, &Controller::alarm);
}

Controller::~Controller() {
    m_relay->detach();
    // A running capture polls this token during its scan, so stopping it lets the job end early.
    // The job holds its own shared pointers to the token and the window access.
    if (m_token)
        m_token->stop();
}

void Controller::deliverResults() {
    for (const std::function<void()>& result : m_relay->take())
        result();
}

// Returns a copy, so edits to it count only once they go through commit().
std::optional<Profile> Controller::current() const {
    const auto found = m_profiles.constFind(Display::key(m_displays));
    if (found == m_profiles.cend())
        return std::nullopt;
    return *found;
}

// Without a saved profile, a single display gives its platform name, not the user's name for it;
// any other number of displays gives a counted label.
QString Controller::setupName() const {
    if (const auto profile = current())
        return profile->label();
    if (m_displays.size() == 1)
        return m_displays.first().name;
    return Profile::countedLabel(int(m_displays.size()));
}

// The first match wins, so the order is the priority: with automation off and the session
// suspended, this reads "Paused".
QString Controller::status() const {
    if (!m_trusted)
        return tr("Access needed");
    if (m_storeError)
        return tr("Storage issue");
    if (!m_automatic)
        return tr("Paused");
    if (m_suspended)
        return tr("Session inactive");
    if (m_waiting)
        return tr("Waiting for displays");
    return tr("Monitoring");
}

QString Controller::displayName(const Display& display) const {
    return m_displayNames.value(display.id, display.name);
}

std::optional<QString> Controller::applicationName(const QString& bundleIdentifier) const {
    return m_services.workspace->applicationName(bundleIdentifier);
}

void Controller::markChanged() {
    if (m_batchDepth > 0) {
        m_dirty = true;
        return;
    }
    emit changed();
}

void Controller::save(const Layout& layout) {
    // An empty layout must not replace the positions already saved for these displays.
    if (layout.windows.isEmpty())
        return;
    const QString key = Display::key(layout.displays);
    // An existing profile keeps everything but its layout; the default is used only for displays
    // with no profile yet.
    Profile profile = m_profiles.value(key, Profile{QString(), layout, {}});
    profile.layout = layout;
    commit(profile);
}

bool Controller::commit(const Profile& profile) {
    if (!m_canWrite)
        return false;
    // The change is made on a copy, so a failed write leaves m_profiles as it was.
    Profiles next = m_profiles;
    next.insert(Display::key(profile.layout.displays), profile);
    if (const auto error = m_store.write(next)) {
        publish(m_storeError, std::optional<QString>(tr("Could not save this setup. %1").arg(*error)));
        return false;
    }
    publish(m_profiles, std::move(next));
    // A successful write clears the error of an earlier failed one. A checkpoint capture looks at
    // m_storeError after save() to decide whether to report success.
    publish(m_storeError, std::optional<QString>());
    return true;
}

void Controller::dismissOverlays() {
    if (m_overlays)
        m_overlays->dismiss();
    if (m_dismissOverlays)
        m_dismissOverlays();
}

std::optional<QList<Display>> Controller::freshDisplays() const {
    return Desktop::displays(*m_services.screens);
}

// Only a failed read falls back to m_displays; a read that finds no displays returns the empty
// list.
QList<Display> Controller::knownDisplays() const {
    return freshDisplays().value_or(m_displays);
}

bool Controller::inactiveSession() const {
    return Desktop::inactiveSession(*m_services.session);
}

Date Controller::now() const {
    return m_services.clock->now();
}

} // namespace quillamore
