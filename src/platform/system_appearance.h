#pragma once

namespace zavod {

// Whether the desktop asks programs for dark colours, as the platform told the application
// before the program set colours of its own. The first call takes the answer and keeps it, so it
// is made before the first theme is applied. UI thread only.
bool systemPrefersDarkTheme();

} // namespace zavod
