#include "app/platform/freed_memory.h"

#include <malloc.h>

namespace kes::platform {

void returnFreedMemory() {
#ifdef __GLIBC__
    // Also releases whole free pages inside the heap and the threads' arenas, not only its top.
    malloc_trim(0);
#endif
}

} // namespace kes::platform
