#include "app/platform/freed_memory.h"

#include <malloc.h>

namespace kes::platform {

void returnFreedMemory() {
    // The C runtime's heap gives its unused committed pages back.
    _heapmin();
}

} // namespace kes::platform
