#pragma once

namespace quillamore {

namespace x11 {
class Connection;
} // namespace x11

// Whether a compositing manager runs on the connection's screen (someone owns _NET_WM_CM_Sn), so
// translucent windows show what lies behind them instead of black. False when the server does not answer.
bool compositorRunning(x11::Connection& connection);

} // namespace quillamore
