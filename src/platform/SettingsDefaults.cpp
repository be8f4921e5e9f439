#include "platform/SettingsDefaults.h"

namespace quillamore {

SettingsDefaults::SettingsDefaults()
    : m_settings(QStringLiteral("Quillamore"), QStringLiteral("Quillamore")) {}

SettingsDefaults::SettingsDefaults(const QString& iniFile)
    : m_settings(iniFile, QSettings::IniFormat) {}

QVariant SettingsDefaults::value(const QString& key) const {
    if (!m_settings.contains(key))
        return {};
    QVariant stored = m_settings.value(key);
    // The settings file keeps booleans as text; hand them back as the booleans that were stored.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return stored;
}

void SettingsDefaults::setValue(const QString& key, const QVariant& value) {
    m_settings.setValue(key, value);
    // Written at once, so a crash right after a change does not lose it.
    m_settings.sync();
}

} // namespace quillamore
