/*
 * Turns the difference between a layout's displays and the connected ones into the texts, rows and
 * answer of a dialog. RestoreNotice::make classifies the change, then stores both display lists
 * ordered and named, and the noticeDialog functions work from that stored notice alone, plus
 * whether windows may be moved. Rows are tied to saved displays by position: labels, preselection
 * and the answer all follow the order of the saved list, so callers must hand back item data in
 * that order. Display ids decide every match, while numbers and names are for reading.
 */
#include "notice/RestoreNotice.h"

#include "model/ShownDisplay.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillamore {

namespace {

// Gives the free functions below a tr() whose translation context is "RestoreNotice"; changing
// that string would detach the texts from their translations.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(RestoreNotice)
};

const QString middleDot = QStringLiteral(" \u00B7 ");

QList<Display> named(const QList<Display>& displays,
                     const std::function<QString(const Display&)>& displayName) {
    // Works on an ordered copy, so the names the user sees never reach the caller's displays or
    // the layout.
    QList<Display> result = Display::ordered(displays);
    for (Display& display : result)
        display.name = displayName(display);
    return result;
}

QSet<QString> idsOf(const QList<Display>& displays) {
    QSet<QString> ids;
    for (const Display& display : displays)
        ids.insert(display.id);
    return ids;
}

// An extent as the user reads it: whole points, cut toward zero.
QString extent(double points) {
    double whole = std::trunc(points);
    // Truncating -0.4 gives negative zero, which compares equal to 0; assigning plain 0 drops the
    // sign. 1919.6 reads as "1919".
    if (whole == 0)
        whole = 0; // no "-0"
    return QString::number(whole, 'f', 0);
}

QString size(const Rect& frame) {
    return extent(frame.width) + QStringLiteral(" \u00D7 ") + extent(frame.height);
}

// The titles of the displays whose ids are not among `others`, numbered in desk order among `displays`
// as the form's rows and destinations are, so a missing twin is told from the one still there.
QStringList namesMissingFrom(const QList<Display>& displays, const QSet<QString>& others,
                             const std::function<QString(const Display&)>& displayName) {
    QStringList names;
    // Numbers are given before the filter, so when the second of two displays is missing it is
    // still listed as 2, not renumbered to 1.
    for (const ShownDisplay& shown : shownDisplays(displays, displayName)) {
        if (!others.contains(shown.id))
            names.append(shown.title);
    }
    return names;
}

QString geometryDetail(const Layout& layout, const QList<Display>& current,
                       const std::function<QString(const Display&)>& displayName) {
    // numbered as the connected displays are now, in the menu's order
    const QList<ShownDisplay> connected = shownDisplays(current, displayName);
    QStringList lines;
    for (const Display& saved : layout.displays) {
        // Displays are paired by id, and a saved one without a partner is skipped, so the size
        // lines below cover only displays present on both sides.
        const auto now = std::find_if(current.begin(), current.end(),
                                      [&](const Display& candidate) { return candidate.id == saved.id; });
        if (now == current.end())
            continue;
        // Only width and height count here. A display that merely moved adds no line, and if none
        // changed size the text falls back to the arrangement sentence.
        if (saved.frame.width == now->frame.width && saved.frame.height == now->frame.height)
            continue;
        lines.append(titleOf(connected, saved.id) + QStringLiteral(": ") + size(saved.frame) +
                     QStringLiteral(" \u2192 ") + size(now->frame));
    }
    QString detail =
        lines.isEmpty()
            ? Text::tr("The display arrangement or primary display has changed since this layout was saved.")
            : Text::tr("Display dimensions have changed since this layout was saved.") + QLatin1Char('\n') +
                  lines.join(QLatin1Char('\n'));
    return detail + QStringLiteral("\n\n") +
           Text::tr("Quillamore can fit the saved window positions to the current arrangement.");
}

QString hardwareDetail(const Layout& layout, const QString& savedSetup, const QString& currentSetup,
                       const QList<Display>& current,
                       const std::function<QString(const Display&)>& displayName) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the saved setup's
    // name is not replaced by the current setup.
    QStringList paragraphs{Text::tr("Saved setup: %1. Current setup: %2.").arg(savedSetup, currentSetup)};
    // The same helper runs twice with the sides swapped: saved displays not connected now, then
    // connected ones the layout does not know. Each list is numbered within its own side.
    const QStringList missing = namesMissingFrom(layout.displays, idsOf(current), displayName);
    if (!missing.isEmpty())
        paragraphs.append(Text::tr("Missing: %1").arg(missing.join(QStringLiteral(", "))));
    const QStringList additional = namesMissingFrom(current, idsOf(layout.displays), displayName);
    if (!additional.isEmpty())
        paragraphs.append(Text::tr("Additional: %1").arg(additional.join(QStringLiteral(", "))));
    paragraphs.append(current.isEmpty() ? Text::tr("Connect a display to restore this layout.")
                                        : Text::tr("Choose a destination for each saved display. Multiple "
                                                   "saved displays can share a destination."));
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace

std::optional<RestoreNotice> RestoreNotice::make(const Layout& layout, const QString& name,
                                                 const QString& savedSetup, const QString& currentSetup,
                                                 const QList<Display>& current,
                                                 const std::function<QString(const Display&)>& displayName) {
    const DisplayConfigurationChange change = compare(layout.displays, current);
    if (change == DisplayConfigurationChange::same)
        return std::nullopt;
    RestoreNotice notice;
    notice.change = change;
    notice.saved = named(layout.displays, displayName);
    notice.connected = named(current, displayName);
    // With "same" already returned above, whatever is not a geometry change gets the hardware
    // wording.
    if (change == DisplayConfigurationChange::geometry) {
        notice.title = Text::tr("Adapt \u201C%1\u201D to your displays?").arg(name);
        notice.detail = geometryDetail(layout, current, displayName);
    } else {
        notice.title = Text::tr("\u201C%1\u201D uses a different display setup").arg(name);
        notice.detail = hardwareDetail(layout, savedSetup, currentSetup, current, displayName);
    }
    return notice;
}

namespace noticeDialog {

bool hasForm(const RestoreNotice& notice) {
    return notice.change == DisplayConfigurationChange::hardware && !notice.connected.isEmpty();
}

int visibleHeight(int rows) {
    // Three rows take 162, four take 216, and five would take 270 but stop at 250. A negative
    // count is treated as zero.
    return std::min(rowHeight * std::max(rows, 0), largestVisibleHeight);
}

QString rowLabel(int index, const Display& saved) {
    // The name is appended after arg() has run, so percent signs in it are left alone.
    return Text::tr("Saved display %1").arg(index + 1) + middleDot + saved.name;
}

QString itemText(int index, const Display& connected) {
    return displayTitle(index + 1, connected.name);
}

// Saved A, B, C against connected B, X leaves X as the only spare: A gets X, B keeps itself, and
// C, with the spares used up, falls back to B, the first connected. Several saved displays may
// thus share one destination.
QList<QString> preselection(const RestoreNotice& notice) {
    QList<QString> chosen;
    chosen.reserve(notice.saved.size());
    if (notice.connected.isEmpty()) {
        // nothing to choose from: one empty id per saved display keeps the rows and the list in step
        chosen.fill(QString(), notice.saved.size());
        return chosen;
    }
    const QSet<QString> savedIds = idsOf(notice.saved);
    QList<QString> spares;
    for (const Display& display : notice.connected) {
        if (!savedIds.contains(display.id))
            spares.append(display.id);
    }
    const QSet<QString> connectedIds = idsOf(notice.connected);
    // Moves on only when a spare is handed out, so no spare is given twice while saved displays
    // that are still connected use none up.
    qsizetype used = 0;
    for (const Display& saved : notice.saved) {
        if (connectedIds.contains(saved.id))
            chosen.append(saved.id);
        else if (used < spares.size())
            chosen.append(spares.at(used++));
        else
            chosen.append(notice.connected.first().id);
    }
    return chosen;
}

QString actionText(const RestoreNotice& notice) {
    return notice.change == DisplayConfigurationChange::hardware ? Text::tr("Restore Anyway")
                                                                 : Text::tr("Adapt and Restore");
}

bool actionEnabled(const RestoreNotice& notice, bool canRestore) {
    // Without a connected display there is nowhere to restore to, so the action stays off even
    // when windows may be moved.
    return canRestore && !notice.connected.isEmpty();
}

QString informativeText(const RestoreNotice& notice, bool canRestore) {
    if (canRestore)
        return notice.detail;
    return notice.detail + QStringLiteral("\n\n") +
           Text::tr("Check window access in Quillamore settings to move windows.");
}

RestoreChoice answer(const RestoreNotice& notice, bool canRestore, bool actionChosen,
                     const QList<QVariant>& chosenItemData) {
    // The enabled state is checked again here, so a chosen action still counts as a cancel when
    // windows may not be moved or no display is connected.
    if (!actionChosen || !actionEnabled(notice, canRestore))
        return RestoreChoice{RestoreChoice::Cancel{}};
    // Without a form the item data is ignored, which is the case for a geometry notice.
    if (!hasForm(notice))
        return RestoreChoice{RestoreChoice::Restore{}};
    RestoreChoice::Remap remap;
    for (qsizetype row = 0; row < notice.saved.size(); ++row) {
        const QString& savedId = notice.saved.at(row).id;
        // A list shorter than the saved displays yields an invalid QVariant for the remaining
        // rows, which are then left out like any row without a string.
        const QVariant item = row < chosenItemData.size() ? chosenItemData.at(row) : QVariant();
        // only the id the item carries counts; its title is for the user
        if (item.typeId() == QMetaType::QString)
            remap.assignments.insert(savedId, item.toString());
        else
            remap.assignments.remove(savedId);
    }
    // Still a Remap when no row carried an id; its assignments are then empty, which differs from
    // Cancel and Restore.
    return RestoreChoice{std::move(remap)};
}

} // namespace noticeDialog

} // namespace quillamore
