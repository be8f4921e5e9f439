#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillamore {

struct RunningApplication {
    qint32 processIdentifier = 0;
    int activationPolicy = 0; // 0: regular (has an ordinary window); anything else: accessory
    std::optional<QString> bundleIdentifier;
    std::optional<QString> localizedName;

    static constexpr int regular = 0;
    static constexpr int accessory = 1;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // Nothing when the read failed or timed out (which is not "no applications").
    virtual std::optional<QList<RunningApplication>> runningApplications() = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    virtual bool open(const QUrl& url) = 0;
    // The location of the application (its desktop entry), or nothing.
    virtual std::optional<QString> applicationUrl(const QString& bundleIdentifier) = 0;
    // The application's shown name from its desktop entry, or nothing.
    virtual std::optional<QString> applicationName(const QString& bundleIdentifier) = 0;
    virtual qint32 processIdentifier() = 0;
};

} // namespace quillamore
