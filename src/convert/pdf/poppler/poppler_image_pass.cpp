/*
 * Reads the image areas page by page on a worker thread and hands them to a caller that waits for
 * the page it wants. The mutex guards the results and the stop flag, and is not held while poppler
 * works.
 */
#include "poppler_image_pass.hpp"

namespace ostrel::convert {

PopplerImagePass::PopplerImagePass(::PopplerDocument* document)
    : m_document(document), m_page_count(poppler_document_get_n_pages(document)), m_thread([this] { run(); })
{
}

PopplerImagePass::~PopplerImagePass()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Joined before the document is released, because the worker may still be reading a page from
    // it.
    m_thread.join();
    g_object_unref(m_document);
}

std::optional<std::vector<PopplerRectangle>> PopplerImagePass::areas(int index)
{
    if (index < 0 || index >= m_page_count)
        return std::nullopt;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_pages.size() > static_cast<std::size_t>(index); });
    // The result is moved out, so each page is to be asked for once.
    return std::move(m_pages[static_cast<std::size_t>(index)]);
}

void PopplerImagePass::run()
{
    for (int index = 0; index < m_page_count; ++index) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        std::optional<std::vector<PopplerRectangle>> found;
        if (PopplerPage* page = poppler_document_get_page(m_document, index)) {
            found.emplace();
            GList* images = poppler_page_get_image_mapping(page);
            for (GList* item = images; item != nullptr; item = item->next)
                found->push_back(static_cast<PopplerImageMapping*>(item->data)->area);
            poppler_page_free_image_mapping(images);
            g_object_unref(page);
        }
        {
            std::lock_guard lock(m_mutex);
            // A page that failed to load is stored too, keeping positions equal to page indexes
            // and letting its waiter go on.
            m_pages.push_back(std::move(found));
        }
        m_changed.notify_all();
    }
}

} // namespace ostrel::convert
