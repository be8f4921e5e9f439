#pragma once

#include "model/PinnedLayout.h"

#include <QMap>

namespace quillamore {

// One display setup: its automatic layout and its pinned layouts.
struct Profile {
    QString name; // empty until the user names the setup
    Layout layout;
    QList<PinnedLayout> pins;

    // The setup's identifier: the setup key of layout.displays, computed on each request.
    QString id() const { return Display::key(layout.displays); }
    QString label() const;
    // The name of an unnamed setup of that many displays: "2-display setup".
    static QString countedLabel(int displays);

    friend bool operator==(const Profile&, const Profile&) = default;
};

using Profiles = QMap<QString, Profile>;

} // namespace quillamore
