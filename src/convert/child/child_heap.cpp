#include "convert/child/child_heap.hpp"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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
// The heaps, the main one among them: threads (the PDF reader's read pages side by side) each get
// one of their own instead of waiting on a shared one.
constexpr int kHeaps = 4;
// glibc makes a thread's heap whole at its creation (one mapping of at most 64 MB on 64-bit
// systems) when its pad asks for that much.
constexpr int kThreadHeapPad = 64 << 20;
// Blocks above this size are mapped apart, as the program maps them (run_app.cpp)...
constexpr int kLargestMappedApart = 1 << 20;
// ... but blocks up to this size come from a heap set aside: the whole file poppler reads, the
// Markdown, the pages' lines.
constexpr int kLargestHeapBlock = 32 << 20;
// What is freed stays in the heap: the child ends soon after.
constexpr int kNeverTrim = 1 << 30;
// glibc's own default for M_TOP_PAD.
constexpr int kDefaultTopPad = 128 << 10;

std::uintptr_t round_down(std::uintptr_t address) { return address & ~(kLargePage - 1); }
std::uintptr_t round_up(std::uintptr_t address) { return round_down(address + kLargePage - 1); }

// Backs [from, to) with large pages from their first use on; the one holding `used` (whose first
// page the allocator has written already) is filled now.
void use_large_pages(std::uintptr_t from, std::uintptr_t to, std::uintptr_t used)
{
    from = round_up(from);
    to = round_down(to);
    if (to <= from || ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0)
        return;
    if (used >= from && used < to)
        (void)::madvise(reinterpret_cast<void*>(round_down(used)), kLargePage, MADV_COLLAPSE);
}

// The main heap: one block the heap cannot hold grows it by the block and the pad together. The
// block is kept and never touched (it costs address space only): the heap's next blocks come
// after it, in memory no block has touched yet but for the first page, where the allocator marks
// the rest.
void set_main_heap_aside()
{
    mallopt(M_TOP_PAD, kHeapAside);
    void* aside = std::malloc(kLargePage);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (aside == nullptr)
        return;
    const auto end_of_aside = reinterpret_cast<std::uintptr_t>(aside) + kLargePage;
    use_large_pages(round_down(end_of_aside), reinterpret_cast<std::uintptr_t>(::sbrk(0)), end_of_aside);
}

// The bounds of the mapping of this process that holds `address`, when it is not the main heap.
bool thread_heap_bounds(std::uintptr_t address, std::uintptr_t& from, std::uintptr_t& to)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) != 2 || address < start || address >= end)
            continue;
        from = start;
        to = end;
        return line.find("[heap]") == std::string::npos;
    }
    return false;
}

// The heaps of the threads to come, made now on threads that end at once (glibc gives a heap whose
// thread has ended to the next thread that starts), each whole and on large pages. All of them
// take their heaps before any ends, so that each takes one of its own.
void set_thread_heaps_aside()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return; // the PDF reader reads on this thread alone
    mallopt(M_TOP_PAD, kThreadHeapPad);
    std::vector<std::uintptr_t> blocks(kHeaps - 1, 0);
    std::latch all_taken(static_cast<std::ptrdiff_t>(blocks.size()));
    std::vector<std::thread> threads;
    try {
        for (std::uintptr_t& block : blocks)
            threads.emplace_back([&block, &all_taken] {
                void* first = std::malloc(1);
                block = reinterpret_cast<std::uintptr_t>(first);
                all_taken.arrive_and_wait();
                std::free(first);
            });
    } catch (const std::system_error&) {
        // No thread could be started: the ones that did wait for those that did not.
        for (std::size_t i = threads.size(); i < blocks.size(); ++i)
            all_taken.count_down();
    }
    for (std::thread& thread : threads)
        thread.join();
    mallopt(M_TOP_PAD, kDefaultTopPad);
    for (const std::uintptr_t block : blocks) {
        std::uintptr_t from = 0, to = 0;
        if (block != 0 && thread_heap_bounds(block, from, to))
            use_large_pages(from, to, block);
    }
}

} // namespace

void prepare_child_allocator()
{
    mallopt(M_ARENA_MAX, kHeaps);
    mallopt(M_TRIM_THRESHOLD, kNeverTrim);
    mallopt(M_MMAP_THRESHOLD, kLargestMappedApart);
}

void set_heaps_aside()
{
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    set_main_heap_aside();
    set_thread_heaps_aside();
}

} // namespace ostrel::convert
