#pragma once

// The allocator a conversion child runs with. Most of a PDF import's time goes to poppler's small
// blocks, made and freed again page after page, and mimalloc serves them faster than glibc's
// allocator even set up for the work (child_heap.hpp): on one processor a 300-page import takes
// about 8 % less time and a 30-page one about 4 % less, while a one-page one takes about 4 % more
// (more of its large pages are cleared as they are first touched). The program itself keeps
// glibc's allocator, for the memory it holds at rest (run_app.cpp). A child is started with
// mimalloc preloaded where the system has it (Debian's libmimalloc2.0), its memory on the
// system's large pages, and keeps glibc's allocator where it has not: nothing else depends on
// which one serves.

#include <string>
#include <vector>

namespace ostrel::convert {

// The variables that start a child with mimalloc: its library, found beside the C library this
// process runs with, and its memory on large pages. None where the system has no such library.
std::vector<std::string> mimalloc_start_variables();

// In the child: whether mimalloc serves this process's allocations. When it does, it is told to
// say on standard error, as a log record, when it cannot allocate. A library that is refused a
// block goes on, or ends as the C libraries do, having said so; mimalloc's own `new` aborts
// without a word, and its abort now reads as running out of memory (child_conversion.cpp) rather
// than as a crash.
bool set_up_mimalloc();

} // namespace ostrel::convert
