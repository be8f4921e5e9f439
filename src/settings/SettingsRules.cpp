/*
 * Works out what the settings panes show and permit from the profiles, the connected displays and
 * the picked setup. One string ties it together: the key that Display::key builds from the
 * connected displays is compared with the selected key, looked up in the profiles and carried by
 * the picker's entries. selectedID comes first, since profile, screens and canIdentify take the
 * key it resolves and do not fall back themselves.
 */
#include "settings/SettingsRules.h"

#include "kit/ViewRules.h"

#include <algorithm>
#include <cmath>
#include <QCoreApplication>

namespace quillamore {

namespace settings {

namespace {

// Free functions have no QObject to translate through, so this lends them tr(). The context name
// is part of the lookup: changing it would detach existing translations.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SettingsRules)
};

} // namespace

QString paneName(Pane pane) {
    switch (pane) {
    case Pane::setups:
        return Text::tr("Display setups");
    case Pane::layouts:
        return Text::tr("Layouts");
    case Pane::general:
        break;
    }
    // Outside the switch, so every path returns a name, even for a value that is no enumerator.
    return Text::tr("General");
}

QString paneSymbol(Pane pane) {
    switch (pane) {
    case Pane::setups:
        return QStringLiteral("rectangle.on.rectangle");
    case Pane::layouts:
        return QStringLiteral("rectangle.3.group");
    case Pane::general:
        break;
    }
    return QStringLiteral("slider.horizontal.3");
}

QString selectedID(const std::optional<QString>& selected, const Profiles& profiles,
                   const QList<Display>& displays) {
    if (selected && profiles.contains(*selected))
        return *selected;
    // This key may have no profile either, so callers must cope with profile() returning nothing.
    return Display::key(displays);
}

std::optional<Profile> profile(const QString& selectedID, const Profiles& profiles) {
    const auto found = profiles.constFind(selectedID);
    if (found == profiles.cend())
        return std::nullopt;
    return *found;
}

QList<Display> screens(const QString& selectedID, const Profiles& profiles, const QList<Display>& displays) {
    // Tested before the lookup, so a connected setup shows its live displays whether or not it has
    // a profile.
    if (selectedID == Display::key(displays))
        return displays;
    if (const std::optional<Profile> chosen = profile(selectedID, profiles))
        return chosen->layout.displays;
    return {};
}

bool showsSetupPicker(Pane pane, const Profiles& profiles) {
    return pane != Pane::general && !profiles.isEmpty();
}

QList<SetupEntry> setupEntries(const Profiles& profiles, const QList<Display>& displays,
                               const QString& setupName) {
    const QString connected = Text::tr("%1 · Connected");
    const QString connectedKey = Display::key(displays);
    QList<SetupEntry> entries;
    // With A and B saved and C connected, the list is C, A, B; with B connected, it is A, B and
    // only B is marked.
    if (!profiles.contains(connectedKey))
        entries.append({connectedKey, connected.arg(setupName)});

    struct Saved {
        QString label;
        QString key;
    };
    QList<Saved> saved;
    for (const Profile& profile : profiles)
        saved.append({profile.label(), profile.id()});
    // plain code-point order, like the keys themselves: the same list whatever the user's language
    std::sort(saved.begin(), saved.end(), [](const Saved& a, const Saved& b) {
        if (a.label != b.label)
            return a.label < b.label;
        // std::sort does not keep equal elements in order, so the key settles equal labels.
        return a.key < b.key;
    });
    for (const Saved& setup : saved)
        entries.append({setup.key, setup.key == connectedKey ? connected.arg(setup.label) : setup.label});
    return entries;
}

QString savedWindowsLine(const Profile& profile, const QLocale& locale, const QTimeZone& zone) {
    // the menu's line under the setup's name, so both say the same
    return kit::savedLine(profile, locale, zone);
}

QString displayCaption(const Display& display) {
    // Cuts the fraction off rather than rounding: 1706.67 gives 1706.
    const auto whole = [](double extent) { return QString::number(qint64(std::trunc(extent))); };
    // One arg() call fills all three places in a single pass, so a display name containing "%2"
    // stays as it is.
    return QStringLiteral("%1 · %2 × %3")
        .arg(display.name, whole(display.frame.width), whole(display.frame.height));
}

QString storedDisplayName(const QMap<QString, QString>& names, const QString& displayId) {
    return names.value(displayId);
}

bool canRename(const QString& name, const std::optional<Profile>& profile) {
    // Compares with the stored name, not with label(), which is what the picker lists.
    return profile && name != profile->name;
}

bool canSaveDisplayName(const QString& draft, const QString& saved) {
    return draft != saved;
}

bool canIdentify(const QString& selectedID, const QList<Display>& displays, bool suspended) {
    return selectedID == Display::key(displays) && !suspended;
}

bool canSaveFirstLayout(bool acting) {
    return !acting;
}

bool showsManageLayouts(const std::optional<Profile>& profile) {
    return profile && !profile->pins.isEmpty();
}

bool loginSwitchOn(LoginItem::Status status) {
    return status == LoginItem::Status::enabled || status == LoginItem::Status::requiresApproval;
}

bool showsLoginApproval(LoginItem::Status status) {
    // loginSwitchOn is true for this status as well, so the switch is on while approval is
    // pending.
    return status == LoginItem::Status::requiresApproval;
}

} // namespace settings

} // namespace quillamore
