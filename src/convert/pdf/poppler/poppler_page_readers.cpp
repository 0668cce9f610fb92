#include "poppler_page_readers.hpp"

#include <GfxState.h>
#include <Page.h>

#include <utility>

namespace ostrel::convert {

PopplerPageReaders::PopplerPageReaders(std::vector<std::unique_ptr<PopplerPageSource>> sources, int page_count)
    : m_sources(std::move(sources)), m_page_count(page_count), m_slots(kPagesAhead)
{
    // poppler makes the colour profile all drawings share (GfxState::sRGBProfile) in the first
    // drawing state it makes, with nothing to stop two threads doing so at once. The readers' first
    // pages did: both made a profile and stored it in the one shared pointer, and the profile one
    // of them had stored was freed while it was still in use, which now and then crashed the
    // conversion. A state made here, before any reader starts, makes the profile once.
    const PDFRectangle page(0, 0, 1, 1);
    (void)GfxState(72.0, 72.0, &page, 0, true);
    for (std::size_t reader = 0; reader < m_sources.size(); ++reader)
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
    m_sources[reader]->load_pages();
    const int step = static_cast<int>(m_sources.size());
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
        const bool loaded = m_sources[reader]->read(index, slot.page);
        {
            std::lock_guard lock(m_mutex);
            slot.loaded = loaded;
            slot.ready = true;
        }
        m_changed.notify_all();
    }
}

} // namespace ostrel::convert
