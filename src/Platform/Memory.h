// Handing memory the process no longer uses back to the system.
#pragma once

namespace Platform {

// Returns the heap freed since the last call to the system, where the allocator kept it for later: after
// a large set of objects goes, the process shrinks. It walks the heap: call it off the main thread.
void returnFreedMemory();

} // namespace Platform
