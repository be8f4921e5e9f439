#include "controller/ControllerPrivate.h"
#include "model/DisplayConfigurationChange.h"
#include "model/ShownDisplay.h"
#include "notice/RestoreNotice.h"

#include <QScopedValueRollback>
#include <QStringList>

#include <algorithm>

namespace quillamore {

namespace {

QString unreadableDisplays() {
    return Controller::tr("The displays could not be read just now. Try again in a moment.");
}

} // namespace

// Without a profile for the current setup nothing happens, and no message appears. The automatic
// path passes true to apply(), which allows its second attempt.
void Controller::restore(bool manual) {
    const std::optional<Profile> profile = current();
    if (!profile)
        return;
    if (manual)
        requestRestore(profile->layout, setupName());
    else
        apply(profile->layout, true, false);
}

void Controller::restoreApp(const QString& app) {
    const std::optional<Profile> profile = current();
    if (!profile)
        return;
    const Layout layout = profile->layout.forApp(app);
    if (!layout.windows.isEmpty())
        requestRestore(layout, setupName());
}

void Controller::undoRestore() {
    if (const std::optional<Layout> undo = m_undoLayout)
        apply(*undo, false, true);
}

void Controller::restorePin(const QUuid& pin, const std::optional<QString>& setup) {
    const auto profile = m_profiles.constFind(setup.value_or(Display::key(m_displays)));
    if (profile == m_profiles.cend())
        return;
    const auto found = std::find_if(profile->pins.cbegin(), profile->pins.cend(),
                                    [&](const PinnedLayout& candidate) { return candidate.id == pin; });
    if (found == profile->pins.cend())
        return;
    if (!found->layout.windows.isEmpty()) {
        requestRestore(found->layout, found->name);
        return;
    }
    Batch batch(*this);
    publish(m_message, tr("This layout has no saved windows."));
}

void Controller::requestRestore(const Layout& requested, const QString& requestedName) {
    if (m_acting || m_suspended || m_showingRestoreNotice)
        return;
    // The notice runs the event loop, and what the arguments refer to (a saved profile, say) may change
    // meanwhile.
    const Layout layout = requested;
    const QString name = requestedName;

    const std::optional<QList<Display>> read = freshDisplays();
    if (!read) {
        Batch batch(*this);
        publish(m_message, unreadableDisplays());
        return;
    }
    const QList<Display>& current = *read;
    const auto shown = [this](const Display& display) { return displayName(display); };

    QString currentSetup;
    if (const auto profile = m_profiles.constFind(Display::key(current)); profile != m_profiles.cend()) {
        currentSetup = profile->label();
    } else {
        // numbered as the notice's destinations are, so twins read as two
        QStringList names;
        for (const ShownDisplay& display : shownDisplays(current, shown))
            names.append(display.title);
        currentSetup = names.join(QStringLiteral(", "));
    }
    if (currentSetup.isEmpty())
        currentSetup = tr("No displays");
    const auto savedProfile = m_profiles.constFind(Display::key(layout.displays));
    const QString savedSetup = savedProfile != m_profiles.cend() ? savedProfile->label() : name;

    const std::optional<RestoreNotice> notice =
        RestoreNotice::make(layout, name, savedSetup, currentSetup, current, shown);
    if (!notice) {
        apply(layout, false, false);
        return;
    }

    RestoreChoice choice{RestoreChoice::Cancel{}};
    if (m_noticePresenter) {
        // no `Batch` spans the dialog: what happens while it is open is published as it happens; the
        // samples that stood until it opened are taken first, as none is while it is open
        catchUpSamples();
        // raised for exactly as long as the notice is on screen, however the call ends
        const QScopedValueRollback showing(m_showingRestoreNotice, true);
        choice = m_noticePresenter->present(*notice, m_trusted);
    }
    if (std::holds_alternative<RestoreChoice::Cancel>(choice.answer))
        return;

    Batch batch(*this);
    const std::optional<QList<Display>> now = freshDisplays();
    if (!now) {
        publish(m_message, unreadableDisplays());
        return;
    }
    // the answer was given for the displays the notice described
    if (compare(current, *now) != DisplayConfigurationChange::same) {
        publish(m_message, tr("The displays changed again. Choose Restore to review the current setup."));
        return;
    }
    if (const auto* remap = std::get_if<RestoreChoice::Remap>(&choice.answer)) {
        const std::optional<Layout> remapped = layout.remapped(*now, remap->assignments);
        if (!remapped) {
            publish(m_message, tr("Check the display assignments and try again."));
            return;
        }
        apply(*remapped, false, false);
        return;
    }
    // applies only on the setup the published displays belong to
    apply(layout, false, false);
}

} // namespace quillamore
