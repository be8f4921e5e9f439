#pragma once

#include "model/Display.h"

#include <QList>
#include <QString>

#include <functional>

namespace quillamore {

// The name the user sees for a display: theirs for its id, else the platform's.
using DisplayNameRule = std::function<QString(const Display&)>;

// A display as every text names it among those shown with it. Identical monitors share a name, never a
// number, so the title tells them apart wherever the name alone would not.
struct ShownDisplay {
    QString id;
    int number = 0; // from 1, its place in desk order
    QString name;   // by the rule
    QString title;  // "2 · DELL U2720Q"

    friend bool operator==(const ShownDisplay&, const ShownDisplay&) = default;
};

// "2 · DELL U2720Q"; the number alone for a display without a name.
QString displayTitle(int number, const QString& name);

// The displays in desk order, numbered from 1; without a rule each goes by its own name.
QList<ShownDisplay> shownDisplays(const QList<Display>& displays, const DisplayNameRule& name = {});

// The title of the display with this id among them; its id when it is not there.
QString titleOf(const QList<ShownDisplay>& shown, const QString& id);

} // namespace quillamore
