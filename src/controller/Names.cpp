#include "controller/Names.h"

#include <QCollator>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace names {

QString trimmed(const QString& name) {
    // QChar::isSpace covers Unicode white space and the line and paragraph separators
    return name.trimmed();
}

qsizetype characters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString cut(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

std::optional<QString> nameError(const QString& name, const QList<PinnedLayout>& pins,
                                 const std::optional<QUuid>& except) {
    const QString candidate = trimmed(name);
    if (candidate.isEmpty())
        return QStringLiteral("Enter a layout name.");
    if (characters(candidate) > limit)
        return QStringLiteral("Use a name of 60 characters or fewer.");
    // letter case alone does not make two names different; accents still do
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const PinnedLayout& pin : pins) {
        if (except && pin.id == *except)
            continue;
        if (collator.compare(candidate, pin.name) == 0)
            return QStringLiteral("This setup already has a layout with that name.");
    }
    return std::nullopt;
}

bool addPin(Profile& profile, const QString& name, const Layout& layout) {
    const QString candidate = trimmed(name);
    if (Display::key(layout.displays) != Display::key(profile.layout.displays))
        return false;
    if (nameError(candidate, profile.pins))
        return false;
    profile.pins.append(PinnedLayout{QUuid::createUuid(), candidate, layout});
    return true;
}

} // namespace names
