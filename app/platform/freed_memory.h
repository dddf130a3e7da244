#pragma once
// Giving the memory of large freed structures back to the system. The C library keeps freed
// blocks for later use; after a long node list is replaced by another, tens of megabytes of
// them stay resident although nothing holds them.
namespace kes::platform {

// Returns the free pages the allocator holds to the system; cheap enough for rare moments.
void returnFreedMemory();

} // namespace kes::platform
