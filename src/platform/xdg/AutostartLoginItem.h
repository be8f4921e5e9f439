#pragma once

#include "platform/LoginItem.h"

namespace quillamore {

// Opening at sign-in through an XDG autostart entry, $XDG_CONFIG_HOME/autostart/quillamore.desktop
// (~/.config when unset), whose Exec runs this very binary.
class AutostartLoginItem final : public LoginItem {
public:
    // `executable`: the absolute path the entry starts; the running binary when empty.
    explicit AutostartLoginItem(QString executable = QString());

    Status status() override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    // Where the entry lives now (the environment is read on every call).
    static QString entryPath();
    // An Exec value that runs exactly `program`, whatever characters its path holds.
    static QString execValue(const QString& program);

private:
    QString m_executable;
};

} // namespace quillamore
