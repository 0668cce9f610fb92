#include "markdown/cmark_arena.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include <sys/mman.h>

#include "util/kept_memory.hpp"

namespace ostrel::markdown::detail {
namespace {

constexpr std::size_t kAlignment = 8;

thread_local CmarkArena* t_arena = nullptr;

constexpr std::size_t rounded_up(std::size_t bytes)
{
    return (bytes + kAlignment - 1) & ~(kAlignment - 1);
}

CmarkArena& current_arena()
{
    // cmark-gfm called outside the life of its arena, or on another thread: a programming error
    // that would otherwise write into freed memory.
    if (!t_arena)
        std::abort();
    return *t_arena;
}

void* malloc_or_die(std::size_t bytes)
{
    void* block = std::malloc(bytes);
    if (!block)
        std::abort();
    return block;
}

// The slabs no arena uses, shared by every thread. Mapped from the system and kept, not unmapped:
// the pages of a fresh mapping are each faulted in and zeroed on first touch, which in a virtual
// machine cost more than cmark-gfm's whole parse of a 5 MB text (measured: ten times the page
// faults of cmark-gfm with malloc, whose freed nodes stay in the process's heap for the next
// parse). So the pool keeps what the largest render needed, as malloc's heap kept the freed tree
// before, up to kKeptSlabs; a slab beyond them goes back to the system. (Handing the kept pages to
// the kernel with MADV_FREE cost more time than the faults it saved.)
class SlabPool {
public:
    std::byte* take()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                std::byte* slab = m_free.back();
                m_free.pop_back();
                return slab;
            }
        }
        void* mapped =
            ::mmap(nullptr, CmarkArena::kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            std::abort();
        return static_cast<std::byte*>(mapped);
    }

    void give_back(std::byte* slab)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_free.size() < kKeptSlabs) {
                m_free.push_back(slab);
                return;
            }
        }
        ::munmap(slab, CmarkArena::kSlabBytes);
    }

    // Unmaps every kept slab; the slabs of arenas alive now come back later and are kept again.
    void release_kept()
    {
        std::vector<std::byte*> kept;
        {
            const std::lock_guard lock(m_mutex);
            kept.swap(m_free);
        }
        for (std::byte* slab : kept)
            ::munmap(slab, CmarkArena::kSlabBytes);
    }

    std::size_t kept_count()
    {
        const std::lock_guard lock(m_mutex);
        return m_free.size();
    }

private:
    // Enough for the tree of a text of about 6 MB (a tree takes about twenty times its text).
    static constexpr std::size_t kKeptSlabs = 128;

    std::mutex m_mutex;
    std::vector<std::byte*> m_free;
};

SlabPool& slab_pool()
{
    // Never destroyed: an arena may end on a thread that outlives static destruction.
    static auto* pool = [] {
        register_kept_memory([] { slab_pool().release_kept(); });
        return new SlabPool;
    }();
    return *pool;
}

} // namespace

CmarkArena::CmarkArena()
{
    // Two arenas on one thread: the allocator could not tell which one a call is for.
    if (t_arena)
        std::abort();
    t_arena = this;
}

CmarkArena::~CmarkArena()
{
    for (std::byte* slab : m_slabs)
        slab_pool().give_back(slab);
    for (Header* large : m_large)
        std::free(large);
    t_arena = nullptr;
}

cmark_mem* CmarkArena::mem()
{
    static cmark_mem arena_mem{zeroed_for_cmark, resized_for_cmark, freed_by_cmark};
    return &arena_mem;
}

std::size_t CmarkArena::kept_slab_count() { return slab_pool().kept_count(); }

std::size_t CmarkArena::reserved_bytes() const
{
    return m_slabs.size() * kSlabBytes + m_large_bytes;
}

void* CmarkArena::zeroed_for_cmark(std::size_t count, std::size_t size)
{
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size)
        std::abort();
    void* block = current_arena().allocate(count * size);
    std::memset(block, 0, count * size);
    return block;
}

void* CmarkArena::resized_for_cmark(void* block, std::size_t bytes)
{
    return current_arena().reallocate(block, bytes);
}

void CmarkArena::freed_by_cmark(void* block)
{
    current_arena().release(block);
}

void* CmarkArena::allocate(std::size_t bytes)
{
    if (bytes > kLargeBlockBytes)
        return allocate_large(bytes);
    const std::size_t needed = sizeof(Header) + rounded_up(bytes);
    if (static_cast<std::size_t>(m_end - m_next) < needed)
        start_slab();
    auto* header = reinterpret_cast<Header*>(m_next);
    header->size = rounded_up(bytes);
    m_newest = m_next;
    m_next += needed;
    return header + 1;
}

void* CmarkArena::reallocate(void* block, std::size_t bytes)
{
    if (!block)
        return allocate(bytes);
    Header* header = static_cast<Header*>(block) - 1;
    const std::size_t old_size = header->size;
    if (old_size > kLargeBlockBytes && bytes > kLargeBlockBytes) {
        const auto found = std::find(m_large.rbegin(), m_large.rend(), header);
        auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + bytes));
        if (!moved)
            std::abort();
        m_large_bytes += bytes - old_size;
        moved->size = bytes;
        *found = moved;
        return moved + 1;
    }
    const auto* at = reinterpret_cast<std::byte*>(header);
    if (at == m_newest && bytes <= kLargeBlockBytes &&
        rounded_up(bytes) <= static_cast<std::size_t>(m_end - static_cast<std::byte*>(block))) {
        // The newest block grows (or shrinks) where it is.
        header->size = rounded_up(bytes);
        m_next = static_cast<std::byte*>(block) + header->size;
        return block;
    }
    if (bytes <= old_size)
        return block;
    void* grown = allocate(bytes);
    std::memcpy(grown, block, old_size);
    release(block);
    return grown;
}

void CmarkArena::release(void* block)
{
    if (!block)
        return;
    Header* header = static_cast<Header*>(block) - 1;
    if (header->size > kLargeBlockBytes) {
        const auto found = std::find(m_large.rbegin(), m_large.rend(), header);
        m_large_bytes -= header->size;
        m_large.erase(std::next(found).base());
        std::free(header);
        return;
    }
    if (reinterpret_cast<std::byte*>(header) == m_newest) {
        m_next = m_newest;
        m_newest = nullptr;
    }
}

void* CmarkArena::allocate_large(std::size_t bytes)
{
    auto* header = static_cast<Header*>(malloc_or_die(sizeof(Header) + bytes));
    header->size = bytes;
    m_large.push_back(header);
    m_large_bytes += bytes;
    return header + 1;
}

void CmarkArena::start_slab()
{
    std::byte* slab = slab_pool().take();
    m_slabs.push_back(slab);
    m_next = slab;
    m_end = slab + kSlabBytes;
    m_newest = nullptr;
}

} // namespace ostrel::markdown::detail
