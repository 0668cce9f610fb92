#pragma once

// The image areas of every page, read on a thread of their own while the text phase reads the
// pages' text. Listing a page's images makes poppler interpret the page's content a second time,
// which costs about a fifth of the text phase even on a page that draws no image; running that
// pass beside the text makes the text phase as fast as poppler's own text tool. The pass reads
// its own poppler document of the same bytes: poppler takes one document per thread, and keeps
// nothing between documents that two threads could not share.

#include <poppler.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ostrel::convert {

class PopplerImagePass {
public:
    // Starts reading `document` (a document of its own, taken over) from its first page.
    explicit PopplerImagePass(::PopplerDocument* document);
    // Stops at the page being read, and waits for it.
    ~PopplerImagePass();
    PopplerImagePass(const PopplerImagePass&) = delete;
    PopplerImagePass& operator=(const PopplerImagePass&) = delete;

    // Waits for the page at a 0-based index and gives its image areas as poppler reports them,
    // in drawing order; nothing when the pass could not load that page.
    std::optional<std::vector<PopplerRectangle>> areas(int index);

private:
    void run();

    ::PopplerDocument* m_document;
    const int m_page_count;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<std::vector<PopplerRectangle>>> m_pages; // the pages read so far
    bool m_stop = false;
    std::thread m_thread; // last: it starts once everything above is ready
};

} // namespace ostrel::convert
