#include "engine/core/DNodeArena.h"

#include <cstdlib>
#include <new>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#define QUENLAR_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENLAR_ARENA_POISON 1
#endif
#endif

#ifdef QUENLAR_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under the address sanitizer, memory not handed out is poisoned and freed
// memory is never handed out again, so that a use after free is caught as
// it is on the heap.
#ifdef QUENLAR_ARENA_POISON
constexpr bool kReuse = false;
void poison(void* aMemory, std::size_t aBytes)
{
    ASAN_POISON_MEMORY_REGION(aMemory, aBytes);
}
void unpoison(void* aMemory, std::size_t aBytes)
{
    ASAN_UNPOISON_MEMORY_REGION(aMemory, aBytes);
}
#else
constexpr bool kReuse = true;
void poison(void*, std::size_t) {}
void unpoison(void*, std::size_t) {}
#endif

// The arena being filled; the engine runs on one thread.
TNodeArena* gFilling = nullptr;

// Every block of every arena, by its number (blocks are aligned to their
// size, so an address shifted by the block size names its block).
std::unordered_map<std::uintptr_t, TNodeArena*>& blocks()
{
    static std::unordered_map<std::uintptr_t, TNodeArena*> registry;
    return registry;
}

// Blocks of arenas gone, kept for the next, as the heap keeps freed memory:
// a block new from the system costs a fault on each of its pages.
constexpr std::size_t kSpareBlocks = 256;
std::vector<void*>& spareBlocks()
{
    static std::vector<void*> spares;
    return spares;
}

}  // namespace

TNodeArena* TNodeArena::Make()
{
    return new TNodeArena();
}

TNodeArena::~TNodeArena()
{
    for (void* block : fBlocks) {
        blocks().erase(reinterpret_cast<std::uintptr_t>(block) / kBlockBytes);
        unpoison(block, kBlockBytes);
        if (spareBlocks().size() < kSpareBlocks && kReuse)
            spareBlocks().push_back(block);
        else
            std::free(block);
    }
}

void TNodeArena::LetGo() noexcept
{
    fLetGo = true;
    if (gFilling == this)
        gFilling = nullptr;
    if (fLive == 0)
        delete this;
}

TNodeArena::TFilling::TFilling(TNodeArena* anArena) : fOuter(gFilling)
{
    gFilling = anArena;
}

TNodeArena::TFilling::~TFilling()
{
    gFilling = fOuter;
}

void* TNodeArena::Allocate(std::size_t aBytes)
{
    if (aBytes <= kLargest) {
        if (gFilling)
            return gFilling->Take(aBytes);
        if (kReuse) {
            // Never let go: its objects are freed one by one, at any time.
            static TNodeArena* const process = Make();
            return process->Take(aBytes);
        }
    }
    return ::operator new(aBytes);
}

void TNodeArena::Release(void* aMemory, std::size_t aBytes) noexcept
{
    if (!aMemory)
        return;
    if (TNodeArena* arena = aBytes <= kLargest ? ArenaOf(aMemory) : nullptr) {
        arena->Give(aMemory, aBytes);
        return;
    }
    ::operator delete(aMemory);
}

TNodeArena* TNodeArena::ArenaOf(const void* aMemory) noexcept
{
    const auto& registry = blocks();
    if (registry.empty())
        return nullptr;
    const auto found = registry.find(reinterpret_cast<std::uintptr_t>(aMemory) / kBlockBytes);
    return found == registry.end() ? nullptr : found->second;
}

void* TNodeArena::Take(std::size_t aBytes)
{
    const std::size_t cell = (aBytes + kGrain - 1) / kGrain;
    if (TFreeCell* free = fFree[cell]) {
        fFree[cell] = free->next;
        ++fLive;
        return free;
    }
    const std::size_t bytes = cell * kGrain;
    if (static_cast<std::size_t>(fEnd - fNext) < bytes)
        NewBlock();
    void* memory = fNext;
    fNext += bytes;
    unpoison(memory, bytes);
    ++fLive;
    return memory;
}

void TNodeArena::Give(void* aMemory, std::size_t aBytes) noexcept
{
    --fLive;
    if (fLetGo && fLive == 0) {
        delete this;
        return;
    }
    const std::size_t cell = (aBytes + kGrain - 1) / kGrain;
    if (fBulkRelease || !kReuse) {
        poison(aMemory, cell * kGrain);
        return;
    }
    auto* free = static_cast<TFreeCell*>(aMemory);
    free->next = fFree[cell];
    fFree[cell] = free;
}

void TNodeArena::NewBlock()
{
    void* block = nullptr;
    if (!spareBlocks().empty()) {
        block = spareBlocks().back();
        spareBlocks().pop_back();
    } else {
        block = std::aligned_alloc(kBlockBytes, kBlockBytes);
    }
    if (!block)
        throw std::bad_alloc();
    try {
        blocks().emplace(reinterpret_cast<std::uintptr_t>(block) / kBlockBytes, this);
        fBlocks.push_back(block);
    } catch (...) {
        blocks().erase(reinterpret_cast<std::uintptr_t>(block) / kBlockBytes);
        std::free(block);
        throw;
    }
    poison(block, kBlockBytes);
    fNext = static_cast<char*>(block);
    fEnd = fNext + kBlockBytes;
}
