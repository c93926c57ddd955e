// The store is header-only (a template); this unit gives the area its library.
#include "Store/Store.h"
