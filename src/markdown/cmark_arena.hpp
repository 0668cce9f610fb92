#pragma once

// The memory of one cmark-gfm parse: its parser, its tree and what a walk of the tree allocates.
//
// Why: a 5 MB text makes over half a million nodes and texts, one malloc each, and cmark_node_free
// walks every node once more to give it back, through memory the parse left scattered (measured:
// 22 to 27 ms of a 5 MB HTML export of 140 ms, where cmark-gfm's parse and writing took 90). Here
// blocks are cut one after another from slabs of 1 MiB, so the nodes lie in the order the parser
// made them (the block nodes of the text together, then each paragraph's inlines), and the arena's
// end gives every slab back at once, with no walk. A tree of an arena is therefore never passed to
// cmark_node_free; a node taken out of it needs no freeing either. cmark-gfm ships an arena of this
// kind itself, but one for the whole process, which two threads could not use at once.
//
// What is freed is not reused, except the newest block of a slab, whose bytes the next block takes
// again (the parser's short-lived lists), and a block that grows while it is the newest grows in
// place (a paragraph's text while its lines are added). Blocks larger than kLargeBlockBytes (a long
// code block's text, the line buffer of a very long line) come from malloc one by one and go back
// to it when freed, so a buffer that grows many times does not leave its old copies behind. The
// slabs of an arena that ends are kept for the next one (see SlabPool in the .cpp file).
//
// Lifecycle: cmark-gfm's allocator functions take no context, so they serve the arena that the
// calling thread made and has not yet dropped. A thread holds at most one arena at a time, and every
// cmark-gfm call on a parser or a tree of that arena is made on its thread while it lives. Blocks
// are aligned to 8 bytes: cmark-gfm's structures hold pointers, sizes and ints, none of which needs
// more. Out of memory ends the process, as cmark-gfm's own allocator does.

#include <cstddef>
#include <vector>

#include <cmark-gfm.h>

namespace ostrel::markdown::detail {

class CmarkArena {
public:
    // Every slab is this large; a block larger than kLargeBlockBytes comes from malloc.
    static constexpr std::size_t kSlabBytes = 1024 * 1024;
    static constexpr std::size_t kLargeBlockBytes = 64 * 1024;

    // Becomes the calling thread's arena; a second one on the same thread is a programming error.
    CmarkArena();
    // Gives back every slab and large block: every node, text and buffer made through mem().
    ~CmarkArena();
    CmarkArena(const CmarkArena&) = delete;
    CmarkArena& operator=(const CmarkArena&) = delete;

    // The allocator to give cmark_parser_new_with_mem and cmark_node_new_with_mem; it serves the
    // calling thread's arena.
    static cmark_mem* mem();

    // What the arena holds now, slabs and large blocks together, for tests and measurements.
    std::size_t reserved_bytes() const;

    // How many slabs of ended arenas are kept for the next ones (util/kept_memory releases them).
    static std::size_t kept_slab_count();

private:
    struct Header {
        std::size_t size; // the bytes after the header that the block may use
    };

    static void* zeroed_for_cmark(std::size_t count, std::size_t size);
    static void* resized_for_cmark(void* block, std::size_t bytes);
    static void freed_by_cmark(void* block);

    void* allocate(std::size_t bytes);
    void* reallocate(void* block, std::size_t bytes);
    void release(void* block);
    void* allocate_large(std::size_t bytes);
    void start_slab();

    std::vector<std::byte*> m_slabs;
    std::byte* m_next = nullptr; // the unused rest of the newest slab
    std::byte* m_end = nullptr;
    std::byte* m_newest = nullptr; // the header of the slab's newest block; nullptr once it is freed
    std::vector<Header*> m_large;  // live large blocks, as malloc returned them
    std::size_t m_large_bytes = 0;
};

} // namespace ostrel::markdown::detail
