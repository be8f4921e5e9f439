#pragma once

#include "model/Layout.h"

#include <QSet>

#include <optional>

namespace quillamore {

// Recent automatic snapshots of the desk.
struct Samples {
    std::optional<Layout> latest;
    std::optional<Layout> spread; // the latest sample whose windows lay on more than one display

    void record(const Layout& layout);
    // The layout to keep when the connected setup is about to go away.
    std::optional<Layout> checkpoint(const Date& now) const;

    bool isEmpty() const { return !latest && !spread; }
    friend bool operator==(const Samples&, const Samples&) = default;
};

// What the controller waits for after the displays went away or changed.
struct DisplayRecovery {
    QSet<QString> expected;
    Date stableAfter = Date::distantPast();
    Date reconnectUntil = Date::distantPast();

    friend bool operator==(const DisplayRecovery&, const DisplayRecovery&) = default;
};

} // namespace quillamore
