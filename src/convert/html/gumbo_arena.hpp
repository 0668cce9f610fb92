#pragma once

// The memory of one gumbo parse tree.
//
// Why: gumbo makes one allocation per node, text, attribute and vector (about 300,000 per
// megabyte of a generated page, half of them still live in the finished tree, nearly all of 128
// bytes or less: nodes are 128), and malloc's header and rounding add about a third to what gumbo
// asks for (measured: a tree of 11.7 times the page's size with malloc, 9.2 times here). Here small blocks come from pages that hold blocks of one size
// only, with no header per block: the page a block lies in tells its size. Blocks freed during the
// parse (the tokenizer's buffers, vectors that grew) go to their size's free list and are handed
// out again first. Larger blocks, which are few, come from malloc.
//
// Lifecycle: the arena lives as long as the tree; gumbo_destroy_output is not needed (and not
// called): the arena's destructor releases every page and every larger block at once.
//
// Blocks are aligned to 8 bytes: gumbo's structures hold pointers, sizes and ints, none of which
// needs more. Not thread-safe: one arena serves one parse on one thread.
//
// Running out of memory: gumbo does not check what its allocator gives, and would write through
// the null pointer of a failed allocation. The parse therefore runs through `parse`, and a block
// the arena cannot make ends the parse there and then (a long jump out of gumbo's C frames, which
// hold nothing to destroy, back to `parse`): `parse` throws std::bad_alloc, as any allocation of
// ours would, and what gumbo had made so far goes with the arena.

#include <gumbo.h>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ostrel::convert {

class GumboArena {
public:
    // Blocks up to this size come from the pages; the step between their sizes.
    static constexpr std::size_t kLargestPagedBlock = 256;
    static constexpr std::size_t kSizeStep = 8;

    GumboArena() = default;
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;
    ~GumboArena();

    // gumbo's parse of `text` with `options`, its memory from this arena. Throws std::bad_alloc
    // when the arena cannot make a block the parse needs.
    const GumboOutput* parse(const GumboOptions& options, const char* text, std::size_t size);

    // At least `bytes` bytes aligned to 8; nullptr only when the system is out of memory. During
    // `parse` a failure does not come back to gumbo (see above).
    void* allocate(std::size_t bytes) noexcept;

    // Returns a block of this arena (nullptr is ignored) for reuse by a later allocation.
    void deallocate(void* block);

private:
    static constexpr std::size_t kClassCount = kLargestPagedBlock / kSizeStep;
    // A page is aligned to its size, so the page of a block is its address with the low bits cut.
    static constexpr std::size_t kPageBytes = 64 * 1024;
    // Pages are mapped from the system in runs, one page more than they hold, so that they can
    // start at a page boundary (the unused page is never touched, so it is not resident). Mapped,
    // not from malloc: unmapping gives the tree's memory back to the system at once, where freed
    // malloc memory can stay in the process behind a later allocation (the Markdown).
    static constexpr std::size_t kPagesPerRun = 32;
    static constexpr std::size_t kRunBytes = (kPagesPerRun + 1) * kPageBytes;

    struct SizeClass {
        std::byte* next = nullptr; // the unused rest of this class's newest page
        std::byte* end = nullptr;
        void* free_list = nullptr; // freed blocks, each holding the next one's address
    };

    friend void* arena_allocate(void* arena, std::size_t bytes) noexcept;

    void* allocate_paged(std::size_t class_idx);
    std::byte* new_page();

    std::array<SizeClass, kClassCount> m_classes{};
    std::unordered_map<std::uintptr_t, std::uint8_t> m_page_class; // page start to its class index
    std::vector<void*> m_runs;                                      // as mmap returned them
    std::byte* m_next_page = nullptr;
    std::byte* m_runs_end = nullptr;
    std::unordered_set<void*> m_large_blocks; // live blocks from malloc
    bool m_parsing = false;
    std::jmp_buf m_out_of_memory{}; // where `parse` is, while it runs
};

} // namespace ostrel::convert
