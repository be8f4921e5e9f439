/*
 * Gives a setup its display text: the user's name first, then a lone display's own name, otherwise
 * a translated count, even for zero displays.
 */
#include "model/Profile.h"

#include <QCoreApplication>

namespace quillamore {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Profile)
};

} // namespace

QString Profile::label() const {
    if (!name.isEmpty())
        return name;
    if (layout.displays.size() == 1)
        return layout.displays.first().name;
    return countedLabel(int(layout.displays.size()));
}

QString Profile::countedLabel(int displays) {
    return Text::tr("%n-display setup", nullptr, displays);
}

} // namespace quillamore
