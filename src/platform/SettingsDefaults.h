#pragma once

#include "platform/Defaults.h"

#include <QSettings>

namespace quillamore {

// The user defaults in QSettings under organisation and application "Quillamore"
// (~/.config/Quillamore/Quillamore.conf).
class SettingsDefaults final : public Defaults {
public:
    SettingsDefaults();
    // A settings file of its own, in INI format.
    explicit SettingsDefaults(const QString& iniFile);

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;

private:
    mutable QSettings m_settings;
};

} // namespace quillamore
