#pragma once

// The pages of a document read ahead on threads of their own while the converter lays out the
// pages already read. poppler's own work per page (drawing the page for its text and images, and
// reading its text out) is most of a conversion's time and runs on one core per document, so the
// pages are shared out over a few readings of the same bytes, one thread each: page i goes to
// reader i % readers. Each page's result depends only on that page, never on which thread read it
// or when, so the output is the same as one thread's.
//
// Lifecycle: the readers start at construction and read their pages in order, at most
// `kPagesAhead` pages past the last one taken (the pages waiting are the only memory this adds);
// `take_next` hands the pages out in order 0, 1, 2, ...; the destructor stops every reader after
// the page it is reading and waits for it. poppler takes one document per thread and keeps
// nothing between documents that two threads could not share but one colour profile, which it
// makes at its first drawing and which the constructor has it make before any reader starts;
// every document here is used by its reader's thread alone, and the readers live inside the
// conversion that holds the PDF lock.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "convert/pdf/pdf_reader.hpp"
#include "poppler_page_read.hpp"

namespace ostrel::convert {

class PopplerPageReaders {
public:
    // Pages read ahead of the last page taken, over all readers: enough that a reader held up by a
    // busy machine does not soon hold up the others too (a page waiting is a few hundred kilobytes).
    static constexpr int kPagesAhead = 32;

    // Starts one reader per source (at least one; taken over), each a reading of its own of the
    // same file with `page_count` pages.
    PopplerPageReaders(std::vector<std::unique_ptr<PopplerPageSource>> sources, int page_count);
    // Stops every reader at the page it is reading, and waits for it.
    ~PopplerPageReaders();
    PopplerPageReaders(const PopplerPageReaders&) = delete;
    PopplerPageReaders& operator=(const PopplerPageReaders&) = delete;

    // The 0-based index of the page `take_next` gives next.
    int next_index() const { return m_taken; }

    // Waits for the next page and swaps it into `out` (whose buffers the readers reuse); false
    // when poppler could not load that page or every page has been taken.
    bool take_next(PdfReaderPage& out);

private:
    struct Slot {
        PdfReaderPage page;
        bool loaded = false;
        bool ready = false; // read and not yet taken
    };

    void run(std::size_t reader);

    std::vector<std::unique_ptr<PopplerPageSource>> m_sources; // one per reader, for its thread
    const int m_page_count;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots; // page i in slot i % kPagesAhead, owned by its reader until ready
    int m_taken = 0;           // pages taken so far; written under the mutex by the taking thread
    bool m_stop = false;
    std::vector<std::thread> m_threads; // last: they start once everything above is ready
};

} // namespace ostrel::convert
