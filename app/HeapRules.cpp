#include "app/HeapRules.h"

#include <malloc.h>

void SetProcessHeapRules()
{
    // The count is fixed at the first thread past eight heaps: this must come before.
    mallopt(M_ARENA_MAX, 4096);
}
