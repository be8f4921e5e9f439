#pragma once

namespace quillamore {

namespace translations {

// Installs the program's translations into the running application, once: the English numerus forms
// ("1 window", "3 windows") that the source texts leave to a translation, and over them the user's
// language where the program has one. Without an application it does nothing.
void install();

} // namespace translations

} // namespace quillamore
