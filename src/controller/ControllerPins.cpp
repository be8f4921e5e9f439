/*
 * Edits saved profiles and display names. Each profile operation looks up the setup key in
 * m_profiles, changes a local copy and hands that to commit, so an early return leaves the
 * published profiles untouched. Where there is a success message, it is published only once commit
 * has accepted the copy. Display names bypass commit: the whole map is written to the defaults and
 * then published.
 */
#include "controller/ControllerPrivate.h"
#include "controller/Names.h"

namespace quillamore {

namespace {

const QString displayNamesKey = QStringLiteral("displayNames");

QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

// Without an id this adds a pin and needs positions; with one it renames that pin and replaces its
// layout only if positions are given. Returns the pin's id, or nullopt when nothing was saved.
std::optional<QUuid> Controller::savePinnedLayout(const QString& setup, const std::optional<QUuid>& id,
                                                  const QString& name,
                                                  const std::optional<Layout>& positions) {
    Batch batch(*this);
    // The positions must come from the setup they are filed under: apply refuses a layout whose
    // display key differs from the connected one.
    if (positions && (Display::key(positions->displays) != setup || positions->windows.isEmpty())) {
        publish(m_message, tr("No matching window positions are available for this setup."));
        return std::nullopt;
    }
    Profile profile;
    // A setup with no profile yet gets one from the positions; a rename alone has nothing to build
    // it from.
    if (const auto found = m_profiles.constFind(setup); found != m_profiles.cend())
        profile = *found;
    else if (positions)
        profile = Profile{QString(), *positions, {}};
    else
        return std::nullopt;

    if (const auto error = names::nameError(name, profile.pins, id)) {
        publish(m_message, *error);
        return std::nullopt;
    }
    const QString trimmed = names::trimmed(name);

    QUuid result;
    if (!id) {
        if (!positions || !names::addPin(profile, trimmed, *positions))
            return std::nullopt;
        // Relies on addPin having appended the new pin at the end of the list.
        result = profile.pins.last().id;
    } else {
        const auto pin = std::find_if(profile.pins.begin(), profile.pins.end(),
                                      [&](const PinnedLayout& candidate) { return candidate.id == *id; });
        if (pin == profile.pins.end())
            return std::nullopt;
        pin->name = trimmed;
        if (positions)
            pin->layout = *positions;
        result = *id;
    }
    if (!commit(profile))
        return std::nullopt;
    publish(m_message, tr("Saved %1.").arg(quoted(trimmed)));
    return result;
}

// The pin stays even when its last window goes; restorePin then reports that it has no saved
// windows.
void Controller::removeWindow(const QUuid& window, const QUuid& pin, const QString& setup) {
    Batch batch(*this);
    const auto found = m_profiles.constFind(setup);
    if (found == m_profiles.cend())
        return;
    Profile profile = *found;
    const auto owner = std::find_if(profile.pins.begin(), profile.pins.end(),
                                    [&](const PinnedLayout& candidate) { return candidate.id == pin; });
    if (owner == profile.pins.end())
        return;
    QList<SavedWindow>& windows = owner->layout.windows;
    const auto saved = std::find_if(windows.begin(), windows.end(),
                                    [&](const SavedWindow& candidate) { return candidate.id == window; });
    if (saved == windows.end())
        return;
    windows.erase(saved);
    const QString pinName = owner->name;
    if (!commit(profile))
        return;
    publish(m_message, tr("Window removed from %1.").arg(quoted(pinName)));
}

void Controller::removePin(const QUuid& pin, const QString& setup) {
    Batch batch(*this);
    const auto found = m_profiles.constFind(setup);
    if (found == m_profiles.cend())
        return;
    Profile profile = *found;
    // A count of zero means no such pin, so nothing is committed and no message appears.
    if (profile.pins.removeIf([&](const PinnedLayout& candidate) { return candidate.id == pin; }) == 0)
        return;
    if (commit(profile))
        publish(m_message, tr("Layout deleted."));
}

void Controller::rename(const QString& key, const QString& name) {
    Batch batch(*this);
    const auto found = m_profiles.constFind(key);
    if (found == m_profiles.cend())
        return;
    Profile profile = *found;
    // Trimmed before it is cut, so surrounding spaces do not use up the limit.
    profile.name = names::cut(names::trimmed(name), names::limit);
    commit(profile);
}

// A name that is blank after trimming removes the entry instead of storing an empty one.
void Controller::renameDisplay(const QString& id, const QString& name) {
    Batch batch(*this);
    const QString shown = names::cut(names::trimmed(name), names::limit);
    QMap<QString, QString> next = m_displayNames;
    if (shown.isEmpty())
        next.remove(id);
    else
        next.insert(id, shown);
    keepDisplayNames(std::move(next));
}

// Opens no Batch of its own: renameDisplay holds one, and so do the paths that lead here through
// adoptFormerIds.
void Controller::keepDisplayNames(QMap<QString, QString> names) {
    QVariantMap stored;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        stored.insert(it.key(), it.value());
    m_services.defaults->setValue(displayNamesKey, stored);
    publish(m_displayNames, std::move(names));
}

} // namespace quillamore
