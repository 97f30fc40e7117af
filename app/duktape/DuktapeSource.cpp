// Duktape's amalgamated source (copied into the build tree at configure
// time, its text searches routed to TDuktapeTextSearch), compiled in one unit
// with the two functions of the heap guard that reach into the heap: its
// structure is declared nowhere else.

#include "DuktapeTextSearch.h"

#include "duktape.cpp"

bool TDuktapeHeapGuard_HeapIsBusy(duk_context* ctx)
{
    const duk_heap* heap = ctx->heap;
    return heap->ms_running != 0 || heap->creating_error != 0;
}

void TDuktapeHeapGuard_NeverCompact(duk_context* ctx)
{
    ctx->heap->ms_base_flags |= DUK_MS_FLAG_NO_OBJECT_COMPACTION;
}
