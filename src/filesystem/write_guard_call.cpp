/*
 * Decides write and read checks through the guard's own tests, keeping the resolved places and
 * roots between checks. A write check fetches both before it tests the path; a read check needs
 * the places alone.
 */
#include "filesystem/write_guard_call.hpp"

#include "filesystem/write_guard.hpp"

namespace ostrel {

const ResolvedPlaces& WriteGuardCall::places()
{
    if (!m_places)
        m_places = resolve_places(m_guard.places());
    return *m_places;
}

void WriteGuardCall::take_roots_from(const std::filesystem::path& settings_file,
                                     std::function<std::vector<std::string>()> read)
{
    const std::filesystem::path& guard_file = m_guard.m_config.workspace_roots_file;
    // Paths compare as spelled, so another spelling of the same file leaves the guard's own source
    // in use, as does an empty guard path.
    if (!guard_file.empty() && guard_file == settings_file)
        m_read_roots = std::move(read);
}

std::span<const std::string> WriteGuardCall::roots()
{
    if (!m_roots)
        m_roots = m_read_roots ? m_read_roots() : m_guard.roots();
    return *m_roots;
}

Result<void> WriteGuardCall::check_write_allowed(const std::filesystem::path& path)
{
    if (!m_guard.is_writable(path, places(), roots()))
        return fail(kWriteRefusal);
    return ok();
}

Result<void> WriteGuardCall::check_read_allowed(const std::filesystem::path& path)
{
    if (is_protected_from_reading(places(), path))
        return fail(kReadRefusal);
    return ok();
}

} // namespace ostrel
