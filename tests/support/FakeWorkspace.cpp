/*
 * Plays the desktop's list of applications from values the test sets, each call under one mutex.
 * The frontmost application comes either from a pid looked up in the running list or from a record
 * given whole, and setting one drops the other. Desktop entries live in their own map, so a name
 * or URL can be answered for an application that is not running.
 */
#include "support/FakeWorkspace.h"

namespace quillamore {

std::optional<QList<RunningApplication>> FakeWorkspace::runningApplications() {
    std::lock_guard lock(m_mutex);
    if (m_applicationsFailing)
        return std::nullopt;
    return m_applications;
}

void FakeWorkspace::setApplicationsFailing(bool failing) {
    std::lock_guard lock(m_mutex);
    m_applicationsFailing = failing;
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication() {
    std::lock_guard lock(m_mutex);
    if (m_frontmostOverride)
        return m_frontmostOverride;
    // Looked up on each call, not when the pid was set. After setFrontmost(201) with no such
    // application the answer is nothing; adding pid 201 makes it frontmost, and removing it gives
    // nothing again. The failure switch for the list has no effect here.
    for (const RunningApplication& application : m_applications)
        if (m_frontmostPid != 0 && application.processIdentifier == m_frontmostPid)
            return application;
    return std::nullopt;
}

bool FakeWorkspace::open(const QUrl& url) {
    std::lock_guard lock(m_mutex);
    // Recorded before the result is chosen, so a link whose opening is scripted to fail is still
    // listed in openedUrls().
    m_opened.append(url);
    return m_openSucceeds;
}

std::optional<QString> FakeWorkspace::applicationUrl(const QString& bundleIdentifier) {
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(bundleIdentifier);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return found->first;
}

std::optional<QString> FakeWorkspace::applicationName(const QString& bundleIdentifier) {
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(bundleIdentifier);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return found->second;
}

qint32 FakeWorkspace::processIdentifier() {
    std::lock_guard lock(m_mutex);
    return m_ownPid;
}

void FakeWorkspace::setRunningApplications(QList<RunningApplication> applications) {
    std::lock_guard lock(m_mutex);
    m_applications = std::move(applications);
}

void FakeWorkspace::addApplication(const RunningApplication& application) {
    std::lock_guard lock(m_mutex);
    // grown and assigned, as the X11 workspace fills its list: GCC 16 takes QList's append of this
    // record for a read of an uninitialised string
    m_applications.resize(m_applications.size() + 1);
    m_applications.back() = application;
}

void FakeWorkspace::removeApplication(qint32 pid) {
    std::lock_guard lock(m_mutex);
    // Removes every record with this pid, since addApplication() does not check for duplicates.
    // The frontmost pid is kept.
    m_applications.removeIf([pid](const RunningApplication& a) { return a.processIdentifier == pid; });
}

void FakeWorkspace::setFrontmost(qint32 pid) {
    std::lock_guard lock(m_mutex);
    m_frontmostPid = pid;
    m_frontmostOverride.reset();
}

void FakeWorkspace::setFrontmostApplication(std::optional<RunningApplication> application) {
    std::lock_guard lock(m_mutex);
    m_frontmostOverride = std::move(application);
    // Without this, passing nullopt would fall back to the pid set earlier instead of leaving no
    // application frontmost.
    m_frontmostPid = 0;
}

void FakeWorkspace::setProcessIdentifier(qint32 pid) {
    std::lock_guard lock(m_mutex);
    m_ownPid = pid;
}

void FakeWorkspace::setApplicationEntry(const QString& bundleIdentifier, const QString& url,
                                        const QString& name) {
    std::lock_guard lock(m_mutex);
    // Stored as URL first, name second, the order the two lookups rely on; a second call for the
    // same identifier replaces both.
    m_entries.insert(bundleIdentifier, {url, name});
}

void FakeWorkspace::setOpenSucceeds(bool succeeds) {
    std::lock_guard lock(m_mutex);
    m_openSucceeds = succeeds;
}

QList<QUrl> FakeWorkspace::openedUrls() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

} // namespace quillamore
