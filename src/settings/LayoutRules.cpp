/*
 * Decides what the layout manager and its editor may offer and builds the text they show, from
 * values passed in on each call. canCapture answers whether live windows can be read, and
 * canCreate, canRestore, sourceAvailable and initialSource take such a flag as an argument;
 * hasSnapshot covers the other origin of positions. canSave joins both with the name rule. An
 * empty optional result means there is nothing to pick or show.
 */
#include "settings/LayoutRules.h"

#include "controller/Names.h"

#include <QCoreApplication>
#include <QDateTime>

namespace quillamore {

namespace layouts {

namespace {

// Gives the free functions below a tr() of their own. Translations are looked up under this
// context name, so changing it would orphan the existing ones.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(LayoutRules)
};

} // namespace

std::optional<Profile> profile(const QString& setup, const Profiles& profiles) {
    if (const auto found = profiles.constFind(setup); found != profiles.cend())
        return *found;
    return std::nullopt;
}

bool isConnected(const QString& setup, const QList<Display>& displays) {
    return setup == Display::key(displays);
}

// An empty display list is refused separately, whatever key it yields, because there would be no
// display to capture.
bool canCapture(const QString& setup, const QList<Display>& displays, bool trusted, bool suspended) {
    return isConnected(setup, displays) && !displays.isEmpty() && trusted && !suspended;
}

std::optional<PinnedLayout> active(const std::optional<QUuid>& selected,
                                   const std::optional<Profile>& profile) {
    if (!profile || profile->pins.isEmpty())
        return std::nullopt;
    // A picked id that is no longer among the pins, say after its deletion, falls through to the
    // first pin instead of giving nothing.
    if (selected) {
        for (const PinnedLayout& pin : profile->pins)
            if (pin.id == *selected)
                return pin;
    }
    return profile->pins.constFirst();
}

bool hasSnapshot(const std::optional<Profile>& profile) {
    return profile && !profile->layout.windows.isEmpty();
}

bool canCreate(bool acting, bool canCapture, const std::optional<Profile>& profile) {
    return !acting && (canCapture || hasSnapshot(profile));
}

// Suspension is tested up front because the branch for a setup that is not connected never looks
// at canCapture. With windows saved and no suspension, connected without canCapture gives false,
// and not connected gives true.
bool canRestore(const PinnedLayout& pin, bool connected, bool canCapture, bool suspended) {
    if (pin.layout.windows.isEmpty() || suspended)
        return false;
    return !connected || canCapture;
}

QString windowCount(qsizetype count) {
    // The count picks the plural form and replaces %n; tr() takes it as an int, hence the cast.
    return Text::tr("%n window(s)", nullptr, int(count));
}

// "Files" with the title "Docs" gives "Files · Docs". With neither an application nor a title the
// result is empty.
QString windowLabel(const SavedWindow& window, const std::optional<QString>& applicationName) {
    const QString app = applicationName && !applicationName->isEmpty() ? *applicationName : window.app;
    if (window.title.isEmpty())
        return app;
    // a window of no known application is named by its title alone, not by a stray separator
    if (app.isEmpty())
        return window.title;
    return app + QStringLiteral(" · ") + window.title;
}

QString removeWindowName(const QString& label) {
    return Text::tr("Remove %1 from layout").arg(label);
}

// Walks the long format one field at a time. "dddd, MMMM d, yyyy" loses its weekday and shortens
// the month to give ", MMM d, yyyy", and trimming then leaves "MMM d, yyyy".
QString abbreviatedDateFormat(const QLocale& locale) {
    const QString full = locale.dateFormat(QLocale::LongFormat);
    QString format;
    for (qsizetype at = 0; at < full.size();) {
        const QChar c = full.at(at);
        if (c == QLatin1Char('\'')) {
            // quoted text stays as it is, quotes included
            const qsizetype end = full.indexOf(QLatin1Char('\''), at + 1);
            // A quote that is never closed takes the rest of the pattern with it, so the loop
            // still ends.
            const qsizetype stop = end < 0 ? full.size() : end + 1;
            format += full.mid(at, stop - at);
            at = stop;
            continue;
        }
        // Equal letters are measured as one run, since the length decides the meaning: "d" and
        // "dd" are the day number, "ddd" and "dddd" the weekday's name.
        qsizetype run = 1;
        while (at + run < full.size() && full.at(at + run) == c)
            ++run;
        if (c == QLatin1Char('d') && run >= 3) {
            // the weekday
        } else if (c == QLatin1Char('M') && run >= 4) {
            format += QStringLiteral("MMM");
        } else {
            format += full.mid(at, run);
        }
        at += run;
    }
    // what stood between the weekday and the date
    const auto separator = [](QChar c) {
        // Besides white space and the Latin comma, these are the Arabic, ideographic and fullwidth
        // commas.
        return c.isSpace() || c == QLatin1Char(',') || c == QChar(0x060C) || c == QChar(0x3001) ||
               c == QChar(0xFF0C);
    };
    // Both ends are trimmed because a locale may put the weekday before or after the date.
    qsizetype begin = 0;
    qsizetype end = format.size();
    while (begin < end && separator(format.at(begin)))
        ++begin;
    while (end > begin && separator(format.at(end - 1)))
        --end;
    format = format.mid(begin, end - begin);
    // A pattern left without a day, month or year letter is given up for the locale's short
    // format.
    for (const QChar field : {QLatin1Char('d'), QLatin1Char('M'), QLatin1Char('y')})
        if (!format.contains(field))
            return locale.dateFormat(QLocale::ShortFormat);
    return format;
}

// The zone is applied before the value is split, so date and time belong to the same local moment:
// 23:30 UTC on 4 May reads as 5 May, 01:30 at UTC+2.
QString shownDate(const Date& date, const QLocale& locale, const QTimeZone& zone) {
    const QDateTime time = date.toDateTime().toTimeZone(zone);
    return locale.toString(time.date(), abbreviatedDateFormat(locale)) + QLatin1Char(' ') +
           locale.toString(time.time(), QLocale::ShortFormat);
}

QString positionsSavedLine(const Date& date, const QLocale& locale, const QTimeZone& zone) {
    return Text::tr("Positions saved %1").arg(shownDate(date, locale, zone));
}

QList<WindowGroup> windowGroups(const Layout& layout) {
    QList<WindowGroup> groups;
    for (const Display& display : Display::ordered(layout.displays)) {
        WindowGroup group{display, {}};
        // Matching is by display id, so a window whose id is not among the layout's own displays
        // appears in no group.
        for (const SavedWindow& window : layout.windows)
            if (window.display == display.id)
                group.windows.append(window);
        if (!group.windows.isEmpty())
            groups.append(group);
    }
    return groups;
}

namespace {

QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

Confirmation deleteLayoutConfirmation(const QString& pinName) {
    return {Text::tr("Delete %1?").arg(quoted(pinName)),
            Text::tr("This permanently removes the pinned layout from this setup."), Text::tr("Delete")};
}

Confirmation removeWindowConfirmation(const QString& pinName, const QString& label) {
    return {Text::tr("Remove window from %1?").arg(quoted(pinName)),
            Text::tr("Future restores of this layout will omit %1.").arg(label), Text::tr("Remove")};
}

// The snapshot case leaves the switch for the final return, which gives the function a result on
// every path. Having no default lets a compiler point out a newly added source here.
QString sourceTitle(PositionSource source) {
    switch (source) {
    case PositionSource::keep:
        return Text::tr("Keep saved positions");
    case PositionSource::live:
        return Text::tr("Current windows");
    case PositionSource::snapshot:
        break;
    }
    return Text::tr("Last setup snapshot");
}

QList<PositionSource> sources(bool editing) {
    if (editing)
        return {PositionSource::keep, PositionSource::live, PositionSource::snapshot};
    return {PositionSource::live, PositionSource::snapshot};
}

bool sourceAvailable(PositionSource source, bool editing, bool canCapture,
                     const std::optional<Profile>& profile) {
    switch (source) {
    case PositionSource::keep:
        return editing;
    case PositionSource::live:
        return canCapture;
    case PositionSource::snapshot:
        break;
    }
    return hasSnapshot(profile);
}

// The snapshot is chosen without asking whether one exists; canSave then refuses until the profile
// has windows to take.
PositionSource initialSource(bool editing, bool canCapture) {
    if (editing)
        return PositionSource::keep;
    return canCapture ? PositionSource::live : PositionSource::snapshot;
}

// A missing profile counts as one without pins. The edited pin's id goes along so that its own
// name can be told apart from the others; a new layout passes none.
std::optional<QString> nameError(const QString& name, const std::optional<Profile>& profile,
                                 const std::optional<PinnedLayout>& pin) {
    return names::nameError(name, profile ? profile->pins : QList<PinnedLayout>{},
                            pin ? std::optional<QUuid>(pin->id) : std::nullopt);
}

// Only the display is held back for an empty name. canSave calls nameError directly, so silence
// here does not mean the name is accepted.
std::optional<QString> shownNameError(const QString& name, const std::optional<Profile>& profile,
                                      const std::optional<PinnedLayout>& pin) {
    if (name.isEmpty())
        return std::nullopt;
    return nameError(name, profile, pin);
}

bool canSave(const EditorState& state) {
    if (state.acting || nameError(state.name, state.profile, state.pin))
        return false;
    switch (state.source) {
    // For a pin named "Desk", typing "desk" counts as a change and "Desk" does not. Without a pin
    // there is nothing to keep, so the answer is false.
    case PositionSource::keep:
        // only the name can change, and it has to, letter case included
        return state.pin && names::trimmed(state.name) != state.pin->name;
    case PositionSource::live:
        return state.canCapture;
    case PositionSource::snapshot:
        break;
    }
    return hasSnapshot(state.profile);
}

// Keeping positions, and taking live ones for a new layout, need no explanation because no saved
// positions are replaced.
std::optional<QString> explanation(PositionSource source, bool editing, const std::optional<Profile>& profile,
                                   const QLocale& locale, const QTimeZone& zone) {
    if (source == PositionSource::snapshot && profile)
        return Text::tr("Use the positions saved %1.").arg(shownDate(profile->layout.date, locale, zone));
    if (source == PositionSource::live && editing)
        return Text::tr("The current arrangement will replace this layout\u2019s saved positions.");
    return std::nullopt;
}

// Until a save is attempted, even an existing storage error stays hidden. Afterwards it takes
// precedence over the message, and an empty message counts as none.
std::optional<QString> feedback(bool attempted, const std::optional<QString>& storeError,
                                const QString& message) {
    if (!attempted)
        return std::nullopt;
    if (storeError)
        return storeError;
    if (!message.isEmpty())
        return message;
    return std::nullopt;
}

QString editorTitle(bool editing) {
    return editing ? Text::tr("Edit layout") : Text::tr("New layout");
}

QString submitTitle(bool editing) {
    return editing ? Text::tr("Save changes") : Text::tr("Create");
}

QString notConnectedLine() {
    return Text::tr(
        "Restore to choose display destinations, or connect this setup to capture current windows.");
}

QString noPinsLine() {
    return Text::tr("No pinned layouts for this setup.");
}

QString noSavedWindowsLine() {
    return Text::tr("No saved windows. Use Edit to capture positions again.");
}

} // namespace layouts

} // namespace quillamore
