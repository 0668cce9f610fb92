#include "convert/child/child_heap.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1
#endif

namespace ostrel::convert {

namespace {

// The size of the large pages on x86-64, and on AArch64 with 4 KB pages; where they are larger,
// the advice covers fewer of them.
constexpr std::uintptr_t kLargePage = 2u << 20;
// The heap set aside: more than twice what a 2,000-page document's conversion holds at once (its
// address space counts towards the child's limit from the start, used or not). A larger
// conversion grows the heap past it, in ordinary pages.
constexpr int kHeapAside = 128 << 20;
// Blocks up to this size come from the heap (the program itself maps those above 1 MB apart, to
// give them back when freed): the whole file poppler reads, the Markdown, the pages' lines.
constexpr int kLargestHeapBlock = 32 << 20;
// What is freed stays in the heap: the child ends soon after.
constexpr int kNeverTrim = 1 << 30;
// glibc's own default for M_TOP_PAD.
constexpr int kDefaultTopPad = 128 << 10;

std::uintptr_t round_down(std::uintptr_t address) { return address & ~(kLargePage - 1); }

} // namespace

void prepare_child_heap()
{
    // The reader threads (the PDF reader's pages read side by side) each get a heap of their own
    // instead of waiting on a shared one.
    mallopt(M_ARENA_MAX, 4);
    mallopt(M_TRIM_THRESHOLD, kNeverTrim);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    // A block the heap cannot hold grows it by the block and the pad together. The block is kept
    // and never touched (it costs address space only): the heap's next blocks come after it, in
    // memory no block has touched yet but for the first page, where the allocator marks the rest.
    // That first large page is filled now, the ones after it at their first use.
    mallopt(M_TOP_PAD, kHeapAside);
    void* aside = std::malloc(kLargePage);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (aside == nullptr)
        return;
    const std::uintptr_t from = round_down(reinterpret_cast<std::uintptr_t>(aside) + kLargePage);
    const std::uintptr_t to = round_down(reinterpret_cast<std::uintptr_t>(::sbrk(0)));
    if (to <= from || ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0)
        return;
    (void)::madvise(reinterpret_cast<void*>(from), kLargePage, MADV_COLLAPSE);
}

} // namespace ostrel::convert
