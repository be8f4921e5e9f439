#include "controller/Names.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillamore {

namespace names {

QString trimmed(const QString& name) {
    // QChar::isSpace covers Unicode white space and the line and paragraph separators
    return name.trimmed();
}

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Names)
};

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// The regional indicator that starts at `at`, or 0.
char32_t regionalIndicatorAt(const QString& text, qsizetype at) {
    if (at < 0 || at + 1 >= text.size() || !text[at].isHighSurrogate() || !text[at + 1].isLowSurrogate())
        return 0;
    const char32_t c = QChar::surrogateToUcs4(text[at], text[at + 1]);
    return isRegionalIndicator(c) ? c : 0;
}

// The ends of the user-perceived characters, in UTF-16 positions.
QList<qsizetype> characterEnds(const QString& text) {
    // Between two regional indicators the break depends only on how many precede it in the run: they
    // pair up into flags. Qt 6.4 loses that count after an emoji sequence and splits flags, so those
    // positions are decided here.
    const auto betweenIndicators = [&](qsizetype at) {
        return regionalIndicatorAt(text, at) && regionalIndicatorAt(text, at - 2);
    };
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (!betweenIndicators(end))
            ends.append(end);
    }
    for (qsizetype at = 0; at < text.size();) {
        if (!regionalIndicatorAt(text, at)) {
            ++at;
            continue;
        }
        qsizetype run = 0;
        for (; regionalIndicatorAt(text, at); at += 2) {
            if (run > 0 && run % 2 == 0)
                ends.append(at);
            ++run;
        }
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

} // namespace

qsizetype characters(const QString& text) {
    return characterEnds(text).size();
}

QString cut(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    const QList<qsizetype> ends = characterEnds(text);
    if (count >= ends.size())
        return text;
    return text.left(ends[count - 1]);
}

std::optional<QString> nameError(const QString& name, const QList<PinnedLayout>& pins,
                                 const std::optional<QUuid>& except) {
    const QString candidate = trimmed(name);
    if (candidate.isEmpty())
        return Text::tr("Enter a layout name.");
    if (characters(candidate) > limit)
        return Text::tr("Use a name of %n character(s) or fewer.", nullptr, int(limit));
    // Letter case alone does not make two names different; accents, widths, superscripts and ligatures
    // still do, in every locale (a collator would fold those too). Composed and decomposed accents are
    // the same text.
    const QString composed = candidate.normalized(QString::NormalizationForm_C);
    for (const PinnedLayout& pin : pins) {
        if (except && pin.id == *except)
            continue;
        if (composed.compare(pin.name.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive) == 0)
            return Text::tr("This setup already has a layout with that name.");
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

} // namespace quillamore
