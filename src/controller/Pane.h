#pragma once

// The pane the settings window shows.
enum class Pane { setups, layouts, general };
