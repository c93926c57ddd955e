// Returning freed heap with glibc's malloc_trim.
#include "Platform/Memory.h"

#include <malloc.h>

namespace Platform {

void returnFreedMemory() {
    ::malloc_trim(0);
}

} // namespace Platform
