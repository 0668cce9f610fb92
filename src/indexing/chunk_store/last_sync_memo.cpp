/*
 * Remembers per document what its last sync left, under one mutex and one counter that serves as
 * the clock. Forgetting and recording both advance it, so comparing times shows whether an entry
 * was overtaken by another writer before it arrived.
 */
#include "indexing/chunk_store/last_sync_memo.hpp"

namespace ostrel::indexing {

LastSyncMemo& LastSyncMemo::shared()
{
    static LastSyncMemo memo;
    return memo;
}

std::optional<LastSync> LastSyncMemo::find(const Database& database, std::string_view document_id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(document_id);
    if (found == m_entries.end() || found->second.database != &database)
        return std::nullopt;
    return found->second;
}

std::uint64_t LastSyncMemo::now() const
{
    std::lock_guard lock(m_mutex);
    return m_clock;
}

void LastSyncMemo::remember(std::string_view document_id, LastSync sync, std::uint64_t read_at)
{
    std::lock_guard lock(m_mutex);
    if (m_complete_since > read_at)
        return;
    if (const auto forgotten = m_forgotten_at.find(document_id);
        forgotten != m_forgotten_at.end() && forgotten->second > read_at)
        return;
    // A full map is emptied whole, even if this document already has an entry.
    if (m_entries.size() >= m_max_entries)
        m_entries.clear();
    sync.recorded_at = ++m_clock;
    const bool has_record = sync.chunking != nullptr;
    m_entries.insert_or_assign(std::string(document_id), std::move(sync));
    if (has_record)
        trim_records();
}

void LastSyncMemo::forget(std::string_view document_id)
{
    std::lock_guard lock(m_mutex);
    // With the clock at 40, clearing sets m_complete_since to 41 and this forgetting gets 42. A
    // sync that read 40 is then refused, while the present one reads at least 42 and can record.
    if (m_forgotten_at.size() >= m_max_forgettings) {
        m_forgotten_at.clear();
        m_complete_since = ++m_clock;
    }
    m_forgotten_at.insert_or_assign(std::string(document_id), ++m_clock);
    if (const auto found = m_entries.find(document_id); found != m_entries.end())
        m_entries.erase(found);
}

void LastSyncMemo::trim_records()
{
    for (;;) {
        std::size_t total = 0;
        LastSync* oldest = nullptr;
        for (auto& [id, entry] : m_entries) {
            if (!entry.chunking)
                continue;
            total += entry.chunking->weight();
            if (!oldest || entry.recorded_at < oldest->recorded_at)
                oldest = &entry;
        }
        if (total <= kMaxRecordBytes || !oldest)
            return;
        // Only the record goes; ids and fingerprint stay. Copies handed out by `find` share
        // ownership and keep theirs.
        oldest->chunking.reset();
    }
}

} // namespace ostrel::indexing
