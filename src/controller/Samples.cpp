#include "controller/Samples.h"

namespace quillamore {

namespace {

// A spread sample younger than this may stand in for the latest one.
constexpr double spreadWindow = 12.0; // seconds

qsizetype distinctDisplays(const Layout& layout) {
    QSet<QString> ids;
    for (const SavedWindow& window : layout.windows)
        ids.insert(window.display);
    return ids.size();
}

} // namespace

void Samples::record(const Layout& layout) {
    if (distinctDisplays(layout) >= 2)
        spread = layout;
    latest = layout;
}

std::optional<Layout> Samples::checkpoint(const Date& now) const {
    if (!latest || !spread)
        return latest;
    if (Display::key(spread->displays) != Display::key(latest->displays))
        return latest;
    if (now.since(spread->date) >= spreadWindow)
        return latest;
    // windows that all ended up on one display in the last moments are likely the setup already
    // going away, so the recent spread picture is the truer one
    if (distinctDisplays(*latest) == 1)
        return spread;
    return latest;
}

} // namespace quillamore
