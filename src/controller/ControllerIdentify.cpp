#include "controller/ControllerPrivate.h"

namespace quillamore {

void Controller::identify() {
    if (!m_overlays || m_suspended || inactiveSession())
        return;
    // the displays as they are now, not as the last tick saw them: a card must not land on a screen that
    // has just gone
    const std::optional<QList<Display>> displays = freshDisplays();
    if (!displays)
        return;
    m_overlays->show(*displays, m_displayNames);
}

} // namespace quillamore
