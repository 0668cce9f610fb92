#pragma once

// The conversion child's heap where glibc's allocator serves it, in a child started without
// mimalloc (child_allocator.hpp): everything here is glibc's. A child converts one file and ends,
// and most of its time goes to poppler's and the layout's small blocks: each new page of memory
// they touch is a fault, and on a machine whose page tables are themselves virtual each costs tens
// of microseconds, with a miss of the address cache about as dear. The child's heap, and on more
// than one processor the heaps of the PDF reader's threads, are therefore set aside in one piece
// each before it converts and backed by the system's large pages where it has them (2 MB each, one
// fault apiece), and its allocator keeps what is freed for the next page, big blocks included.

namespace ostrel::convert {

// Sets the child's allocator up for any conversion: a heap for each of a few threads, and what is
// freed kept.
void prepare_child_allocator();

// Sets the heaps aside as above, for a conversion that fills them (a PDF's: a smaller one would
// pay for large pages it never fills). They are address space only until used, though they count
// towards the child's address-space limit. A system without large pages, or a limit too low for
// the heaps, leaves them as they were: only the faults are saved, nothing depends on it.
void set_heaps_aside();

} // namespace ostrel::convert
