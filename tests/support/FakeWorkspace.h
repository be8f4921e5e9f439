#pragma once

#include "platform/Workspace.h"

#include <QHash>

#include <mutex>

namespace quillamore {

// Running applications, the frontmost one and the program's own process as the test sets them; links
// opened are recorded.
class FakeWorkspace final : public Workspace {
public:
    static constexpr qint32 ownPid = 1000;

    std::optional<QList<RunningApplication>> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    bool open(const QUrl& url) override;
    std::optional<QString> applicationUrl(const QString& bundleIdentifier) override;
    std::optional<QString> applicationName(const QString& bundleIdentifier) override;
    qint32 processIdentifier() override;

    void setRunningApplications(QList<RunningApplication> applications);
    void addApplication(const RunningApplication& application);
    // Removes the application with this process id (it quit).
    void removeApplication(qint32 pid);
    // The running application with this pid becomes frontmost; 0 or an unknown pid: none is.
    void setFrontmost(qint32 pid);
    // Frontmost without being in the running list (an application that is not scanned).
    void setFrontmostApplication(std::optional<RunningApplication> application);
    void setProcessIdentifier(qint32 pid);
    // A desktop entry for the class; its name is what applicationName() answers.
    void setApplicationEntry(const QString& bundleIdentifier, const QString& url, const QString& name);
    void setOpenSucceeds(bool succeeds);
    // The list of running applications cannot be read (true), as when the server does not answer.
    void setApplicationsFailing(bool failing);

    QList<QUrl> openedUrls() const;

private:
    mutable std::mutex m_mutex;
    QList<RunningApplication> m_applications;
    qint32 m_frontmostPid = 0;
    std::optional<RunningApplication> m_frontmostOverride;
    qint32 m_ownPid = ownPid;
    QHash<QString, QPair<QString, QString>> m_entries;
    bool m_openSucceeds = true;
    bool m_applicationsFailing = false;
    QList<QUrl> m_opened;
};

} // namespace quillamore
