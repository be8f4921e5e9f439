#pragma once

namespace quillamore {

// The pane the settings window shows.
enum class Pane { setups, layouts, general };

} // namespace quillamore
