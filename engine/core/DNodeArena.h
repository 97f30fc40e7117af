#pragma once
// The memory of a knowledge base's nodes. While a knowledge base is read,
// its nodes, topics, value items and child lists come from an arena it owns:
// large blocks carved in order, so that a network lies together in memory,
// with no per-object overhead of the heap. Objects made at any other time
// come from one arena of the process, in the same way. (Under the address
// sanitizer those come from the heap, so that a leaked node is reported.)
//
// Either way an object is freed on its own, by the same call: the block it
// lies in tells its arena, which takes the memory back for later objects of
// its size. An object may outlive its knowledge base (a topic moved to
// another): the arena is released when its knowledge base has let it go and
// its last object is freed.

#include <cstddef>
#include <cstdint>
#include <vector>

class TNodeArena {
public:
    TNodeArena(const TNodeArena&) = delete;
    TNodeArena& operator=(const TNodeArena&) = delete;

    // Memory for an object of aBytes: from the arena being filled, if any,
    // else from the process's. Release takes it back, with the same size.
    static void* Allocate(std::size_t aBytes);
    static void Release(void* aMemory, std::size_t aBytes) noexcept;

    // A new arena, owned by the knowledge base that holds the pointer.
    static TNodeArena* Make();
    // The owner lets the arena go; it goes once its last object is freed.
    // While its objects are freed in bulk (the owner's own teardown), their
    // memory is not kept for reuse.
    void LetGo() noexcept;
    void BeginBulkRelease() { fBulkRelease = true; }

    // While a filling scope lasts, every object made comes from anArena.
    class TFilling {
    public:
        explicit TFilling(TNodeArena* anArena);
        ~TFilling();
        TFilling(const TFilling&) = delete;
        TFilling& operator=(const TFilling&) = delete;

    private:
        TNodeArena* fOuter;
    };

    // Bytes taken from the heap for blocks.
    std::size_t ReservedBytes() const { return fBlocks.size() * kBlockBytes; }

private:
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kLargest = 512;

    TNodeArena() = default;
    ~TNodeArena();

    void* Take(std::size_t aBytes);
    void Give(void* aMemory, std::size_t aBytes) noexcept;
    void NewBlock();
    static TNodeArena* ArenaOf(const void* aMemory) noexcept;

    struct TFreeCell {
        TFreeCell* next;
    };

    std::vector<void*> fBlocks;
    char* fNext = nullptr;
    char* fEnd = nullptr;
    TFreeCell* fFree[kLargest / kGrain + 1] = {};
    std::size_t fLive = 0;
    bool fLetGo = false;
    bool fBulkRelease = false;
};
