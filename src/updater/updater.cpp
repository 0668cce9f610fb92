/*
 * Keeps the table of found offers, keyed by rid, that the operations share between threads. Each
 * function that touches the table holds the mutex for its whole body and hands out copies, so no
 * caller keeps a reference into the map. Work on an offer is bracketed by begin_work and end_work,
 * with the package path set and forgotten in between. Entries are never erased, so a rid stays
 * known for the life of the object.
 */
#include "updater/updater.hpp"

namespace ostrel::updater {

std::int64_t Updater::remember(UpdateOffer offer)
{
    std::lock_guard lock(m_mutex);
    const std::int64_t rid = m_next_rid++;
    m_entries[rid] = Entry{std::move(offer), std::nullopt, false};
    return rid;
}

std::optional<UpdateOffer> Updater::offer(std::int64_t rid) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(rid);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second.offer;
}

// The test and the mark happen under one lock, so of two threads asking for the same rid only one
// gets ok. Each success needs a later end_work, or the offer stays busy.
Result<void> Updater::begin_work(std::int64_t rid)
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(rid);
    if (found == m_entries.end())
        return fail("No update with the id ", rid, " is known; check for updates again.");
    if (found->second.busy)
        return fail("The update ", found->second.offer.version, " is already being downloaded or installed.");
    found->second.busy = true;
    return ok();
}

void Updater::end_work(std::int64_t rid)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_entries.find(rid); found != m_entries.end())
        found->second.busy = false;
}

void Updater::set_package(std::int64_t rid, std::filesystem::path package)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_entries.find(rid); found != m_entries.end())
        found->second.package = std::move(package);
}

std::optional<std::filesystem::path> Updater::package(std::int64_t rid) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(rid);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second.package;
}

void Updater::forget_package(std::int64_t rid)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_entries.find(rid); found != m_entries.end())
        found->second.package.reset();
}

} // namespace ostrel::updater
