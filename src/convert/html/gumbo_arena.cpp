#include "convert/html/gumbo_arena.hpp"

#include <sys/mman.h>

#include <cstdlib>

namespace ostrel::convert {

namespace {

// gumbo is C: an exception (bad_alloc from the arena's own tables) must not unwind through it, so
// running out of memory ends the process here, as it would inside gumbo with malloc's null.
void* arena_allocate(void* arena, std::size_t bytes) noexcept
{
    return static_cast<GumboArena*>(arena)->allocate(bytes);
}

void arena_deallocate(void* arena, void* block) noexcept
{
    static_cast<GumboArena*>(arena)->deallocate(block);
}

} // namespace

GumboArena::~GumboArena()
{
    for (void* run : m_runs)
        ::munmap(run, kRunBytes);
    for (void* block : m_large_blocks)
        std::free(block);
}

void GumboArena::route(GumboOptions& options)
{
    options.allocator = arena_allocate;
    options.deallocator = arena_deallocate;
    options.userdata = this;
}

void* GumboArena::allocate(std::size_t bytes)
{
    if (bytes <= kLargestPagedBlock) {
        // Class 0 holds blocks of 8 bytes (also for a request of 0 bytes), class 1 of 16, ...
        const std::size_t class_idx = bytes == 0 ? 0 : (bytes - 1) / kSizeStep;
        return allocate_paged(class_idx);
    }
    void* block = std::malloc(bytes);
    if (block)
        m_large_blocks.insert(block);
    return block;
}

void GumboArena::deallocate(void* block)
{
    if (!block)
        return;
    const auto page = reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t{kPageBytes} - 1);
    const auto found = m_page_class.find(page);
    if (found == m_page_class.end()) {
        // Not in a page, so from malloc.
        m_large_blocks.erase(block);
        std::free(block);
        return;
    }
    SizeClass& size_class = m_classes[found->second];
    *static_cast<void**>(block) = size_class.free_list;
    size_class.free_list = block;
}

void* GumboArena::allocate_paged(std::size_t class_idx)
{
    SizeClass& size_class = m_classes[class_idx];
    if (void* reused = size_class.free_list) {
        size_class.free_list = *static_cast<void**>(reused);
        return reused;
    }
    const std::size_t block_bytes = (class_idx + 1) * kSizeStep;
    if (static_cast<std::size_t>(size_class.end - size_class.next) < block_bytes) {
        std::byte* page = new_page();
        if (!page)
            return nullptr;
        m_page_class.emplace(reinterpret_cast<std::uintptr_t>(page), static_cast<std::uint8_t>(class_idx));
        size_class.next = page;
        // The tail shorter than one block stays unused.
        size_class.end = page + kPageBytes;
    }
    void* block = size_class.next;
    size_class.next += block_bytes;
    return block;
}

std::byte* GumboArena::new_page()
{
    if (m_next_page == m_runs_end) {
        void* mapped = ::mmap(nullptr, kRunBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        auto* run = static_cast<std::byte*>(mapped);
        m_runs.push_back(run);
        const auto address = reinterpret_cast<std::uintptr_t>(run);
        const std::uintptr_t aligned = (address + kPageBytes - 1) & ~(std::uintptr_t{kPageBytes} - 1);
        m_next_page = run + (aligned - address);
        m_runs_end = m_next_page + kPagesPerRun * kPageBytes;
    }
    std::byte* page = m_next_page;
    m_next_page += kPageBytes;
    return page;
}

} // namespace ostrel::convert
