#include "poppler_page_readers.hpp"

#include <utility>

#include "poppler_page_read.hpp"

namespace ostrel::convert {

PopplerPageReaders::PopplerPageReaders(std::vector<::PopplerDocument*> documents, GBytes* bytes)
    : m_documents(std::move(documents)), m_page_count(poppler_document_get_n_pages(m_documents.front())),
      m_slots(kPagesAhead)
{
    for (std::size_t reader = 0; reader < m_documents.size(); ++reader)
        m_images.push_back(std::make_unique<PopplerImageRects>(bytes));
    for (std::size_t reader = 0; reader < m_documents.size(); ++reader)
        m_threads.emplace_back([this, reader] { run(reader); });
}

PopplerPageReaders::~PopplerPageReaders()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    for (::PopplerDocument* document : m_documents)
        g_object_unref(document);
}

bool PopplerPageReaders::take_next(PdfReaderPage& out)
{
    bool loaded = false;
    {
        std::unique_lock lock(m_mutex);
        if (m_taken >= m_page_count)
            return false;
        Slot& slot = m_slots[static_cast<std::size_t>(m_taken % kPagesAhead)];
        m_changed.wait(lock, [&] { return slot.ready; });
        std::swap(out, slot.page);
        loaded = slot.loaded;
        slot.ready = false;
        ++m_taken;
    }
    m_changed.notify_all();
    return loaded;
}

void PopplerPageReaders::run(std::size_t reader)
{
    // poppler keeps every page it has loaded, and loading a page loads the ones before it. Loading
    // the last page first puts all of them together at the start of this thread's memory, instead
    // of one among each page's short-lived allocations: interleaved, they made allocation slow
    // down as the document grew (29,000 pages read on two threads: 46 s against 29 s).
    if (m_page_count > 0)
        if (PopplerPage* last = poppler_document_get_page(m_documents[reader], m_page_count - 1))
            g_object_unref(last);
    m_images[reader]->load_pages(); // the same for the reading of the images
    const int step = static_cast<int>(m_documents.size());
    for (int index = static_cast<int>(reader); index < m_page_count; index += step) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || index < m_taken + kPagesAhead; });
            if (m_stop)
                return;
        }
        // The slot is this reader's until it is marked ready: its page was taken before `index`
        // came within reach.
        Slot& slot = m_slots[static_cast<std::size_t>(index % kPagesAhead)];
        PopplerPage* page = poppler_document_get_page(m_documents[reader], index);
        const bool loaded = page != nullptr;
        if (loaded) {
            read_poppler_page(page, index, *m_images[reader], slot.page);
            g_object_unref(page);
        }
        {
            std::lock_guard lock(m_mutex);
            slot.loaded = loaded;
            slot.ready = true;
        }
        m_changed.notify_all();
    }
}

} // namespace ostrel::convert
