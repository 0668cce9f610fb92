/*
 * Serves gumbo's allocations for one parse from pages of same-size blocks, with malloc for larger
 * ones. GumboArena::parse hands gumbo the two callbacks, which pass requests to allocate and
 * deallocate; small ones go on to allocate_paged, which takes a page from new_page when its class
 * runs out. The page table filled there later tells deallocate where a block belongs.
 */
#include "convert/html/gumbo_arena.hpp"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace ostrel::convert {

// gumbo is C: an exception must not unwind through it. A block the arena cannot make goes back to
// `parse` by a long jump instead; this frame and gumbo's hold nothing to destroy.
void* arena_allocate(void* arena, std::size_t bytes) noexcept
{
    auto* self = static_cast<GumboArena*>(arena);
    void* block = self->allocate(bytes);
    // The jump target is valid only while parse is on the stack, so outside a parse the null goes
    // to the caller.
    if (!block && self->m_parsing)
        std::longjmp(self->m_out_of_memory, 1);
    return block;
}

namespace {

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

const GumboOutput* GumboArena::parse(const GumboOptions& options, const char* text, std::size_t size)
{
    GumboOptions routed = options;
    routed.allocator = arena_allocate;
    routed.deallocator = arena_deallocate;
    routed.userdata = this;
    // The first return is 0 and leads on to the parse. A jump from arena_allocate comes back here
    // with 1, so the throw starts in this C++ frame.
    if (setjmp(m_out_of_memory) != 0) {
        m_parsing = false;
        throw std::bad_alloc();
    }
    m_parsing = true;
    const GumboOutput* output = gumbo_parse_with_options(&routed, text, size);
    m_parsing = false;
    return output;
}

void* GumboArena::allocate(std::size_t bytes) noexcept
{
    try {
        if (bytes <= kLargestPagedBlock) {
            // Class 0 holds blocks of 8 bytes (also for a request of 0 bytes), class 1 of 16, ...
            const std::size_t class_idx = bytes == 0 ? 0 : (bytes - 1) / kSizeStep;
            return allocate_paged(class_idx);
        }
        void* block = std::malloc(bytes);
        if (!block)
            return nullptr;
        // The destructor frees only what the set lists, so a block that cannot be recorded is
        // given up at once.
        try {
            m_large_blocks.insert(block);
        } catch (const std::bad_alloc&) {
            std::free(block);
            return nullptr;
        }
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr; // the page tables could not grow
    }
}

void GumboArena::deallocate(void* block)
{
    if (!block)
        return;
    // Cutting the low 16 bits gives the page start: a block at 0x12353010 lies in page 0x12350000.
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
    // Both pointers start null, so the first request of a class gets its page here too. Class 2
    // has blocks of 24 bytes: 2,730 fit a page and 16 bytes are left.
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
        // Rounds up to a page boundary, which the lookup in deallocate relies on: 0x12345000
        // becomes 0x12350000. The step is shorter than one page, so 32 whole pages still fit the
        // 33 mapped.
        const std::uintptr_t aligned = (address + kPageBytes - 1) & ~(std::uintptr_t{kPageBytes} - 1);
        m_next_page = run + (aligned - address);
        m_runs_end = m_next_page + kPagesPerRun * kPageBytes;
    }
    std::byte* page = m_next_page;
    m_next_page += kPageBytes;
    return page;
}

} // namespace ostrel::convert
