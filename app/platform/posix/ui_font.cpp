#include "app/platform/ui_font.h"

namespace kes::platform {

void useClientFont() {}

} // namespace kes::platform
