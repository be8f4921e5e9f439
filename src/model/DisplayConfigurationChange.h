#pragma once

#include "model/Display.h"

namespace quillamore {

// How a saved display list relates to the connected one.
enum class DisplayConfigurationChange { same, geometry, hardware };

DisplayConfigurationChange compare(const QList<Display>& saved, const QList<Display>& current);

} // namespace quillamore
