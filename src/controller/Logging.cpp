/*
 * Sets up the four log categories and turns displays and setups into text a user can recognise.
 * displays() prepares a lookup from display id to text, and listed() runs each connected display
 * through it in desk order. setups() labels a whole batch at once, because a label can only be
 * judged ambiguous against the others, and setup() is that same path for a single one. Nothing is
 * kept between calls; every name is worked out from the arguments.
 */
#include "controller/Logging.h"

#include "model/ShownDisplay.h"

#include <cmath>

namespace quillamore {

Q_LOGGING_CATEGORY(logCapture, "quillamore.capture", QtWarningMsg)
Q_LOGGING_CATEGORY(logRestore, "quillamore.restore", QtWarningMsg)
Q_LOGGING_CATEGORY(logDisplays, "quillamore.displays", QtWarningMsg)
Q_LOGGING_CATEGORY(logSession, "quillamore.session", QtWarningMsg)

namespace logNames {

namespace {

// Drops the fraction toward zero, so 1919.9 reads "1919" and a scaled display never shows
// decimals.
QString whole(double extent) {
    return QString::number(qint64(std::trunc(extent)));
}

// The label a setup's menu and settings show, whether it was saved or not.
QString label(const QList<Display>& displays, const Profiles& profiles) {
    // A saved setup answers with its own label, which carries the user's name for it.
    const auto saved = profiles.constFind(Display::key(displays));
    if (saved != profiles.cend())
        return saved->label();
    if (displays.isEmpty())
        return QStringLiteral("no displays");
    // An unnamed, temporary profile around the displays gives an unsaved setup its label by the
    // same rule as a saved one.
    return Profile{QString(), Layout{{}, displays, {}}, {}}.label();
}

} // namespace

std::function<QString(const QString&)> displays(const QList<Display>& displays,
                                                const QMap<QString, QString>& userNames) {
    QHash<QString, QString> shown;
    const QList<Display> ordered = Display::ordered(displays);
    // Titles come from the already ordered list, so titled[i] and ordered[i] are the same display
    // in the loop below.
    const QList<ShownDisplay> titled = shownDisplays(
        ordered, [&](const Display& display) { return userNames.value(display.id, display.name); });
    for (qsizetype i = 0; i < ordered.size(); ++i)
        shown.insert(ordered[i].id, QStringLiteral("%1 · %2 × %3")
                                        .arg(titled[i].title, whole(ordered[i].frame.width),
                                             whole(ordered[i].frame.height)));
    // The lambda holds copies of both maps, so it may outlive the arguments. The lookup falls back
    // from the full text to the user's name and then to the bare id.
    return [shown, userNames](const QString& id) { return shown.value(id, userNames.value(id, id)); };
}

QString listed(const QList<Display>& displays, const QMap<QString, QString>& userNames) {
    if (displays.isEmpty())
        return {};
    // Qualified because the parameter `displays` hides the function of that name.
    const auto shown = logNames::displays(displays, userNames);
    QStringList parts;
    for (const Display& display : Display::ordered(displays))
        parts.append(shown(display.id));
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList setups(const QList<QList<Display>>& setups, const Profiles& profiles) {
    QStringList keys;
    QStringList labels;
    for (const QList<Display>& displays : setups) {
        keys.append(Display::key(displays));
        labels.append(label(displays, profiles));
    }
    // every setup the user may know by that label: the saved ones and the others of this line
    QMultiHash<QString, QString> keysByLabel;
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it)
        keysByLabel.insert(it->label(), it.key());
    // Saved setups are in the hash already; only the unsaved ones of this batch are added.
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!profiles.contains(keys[i]))
            keysByLabel.insert(labels[i], keys[i]);
    QStringList named;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QList<QString> alike = keysByLabel.values(labels[i]);
        // Only a different key makes a label ambiguous, so the same setup passed twice stays
        // plain. Two setups labelled "Desk" with keys A and B become "Desk (A)" and "Desk (B)".
        const bool ambiguous =
            std::any_of(alike.cbegin(), alike.cend(), [&](const QString& key) { return key != keys[i]; });
        named.append(ambiguous ? QStringLiteral("%1 (%2)").arg(labels[i], keys[i]) : labels[i]);
    }
    return named;
}

QString setup(const QList<Display>& displays, const Profiles& profiles) {
    // One setup in gives one name out, even with no displays, so constFirst() has an element to
    // return.
    return setups({displays}, profiles).constFirst();
}

} // namespace logNames

} // namespace quillamore
