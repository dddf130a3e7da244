#pragma once
// The typeface of the client's texts. On Windows it is chosen here: with no family set, Qt takes
// the system's dialog font, which leaves Latin text in a serif fallback on some systems. On Linux
// fontconfig's choice stands.

namespace kes::platform {

// Once, before the first view is made.
void useClientFont();

} // namespace kes::platform
