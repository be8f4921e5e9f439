#pragma once

#include "model/Profile.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

namespace quillamore {

// Older versions gave some displays other ids (a monitor without a serial was bound to its connector).
// These find what they saved under the ids the displays connected now have; `formerIds` maps a
// connected display's former id to its id now.

// The profile saved for the connected displays under their former ids, moved to their setup key of now
// with its layout and pins on the ids of now. Nothing when there is none, or when a profile is saved
// under that key already: that one is newer, and the older one is left as it is.
std::optional<Profiles> adoptFormerSetup(const Profiles& profiles, const QList<Display>& connected,
                                         const QHash<QString, QString>& formerIds);

// The user's names of displays saved under former ids, moved to the ids of now that have no name; a
// former id's name goes either way, so a name the user clears later does not come back. Nothing when no
// name moves or goes.
std::optional<QMap<QString, QString>> adoptFormerNames(const QMap<QString, QString>& names,
                                                       const QHash<QString, QString>& formerIds);

} // namespace quillamore
