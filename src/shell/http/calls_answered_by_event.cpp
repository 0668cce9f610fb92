/*
 * Keeps long calls by id from begin() until their answer is taken, the page drops them, check()
 * finds the page gone or stop_all() ends them. m_calls and m_pages share m_mutex, while stop
 * requests and m_tell run after it is released, so code they reach can call back in here. An
 * answer that comes after its call was removed finds no entry and is thrown away.
 */
#include "shell/http/calls_answered_by_event.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "util/str_cat.hpp"

namespace ostrel {

bool is_call_id(std::string_view id)
{
    return id.size() >= 8 && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

std::string page_key(std::string_view token, std::string_view page) { return str_cat(token, "/", page); }

std::optional<std::stop_token> CallsAnsweredByEvent::begin(const std::string& page, const std::string& call)
{
    std::lock_guard lock(m_mutex);
    // Ids are shared by all pages, so one already in use by another page is refused too, and its
    // entry is left as it was.
    auto [at, added] = m_calls.try_emplace(call);
    if (!added)
        return std::nullopt;
    at->second.page = page;
    at->second.began = Clock::now();
    m_pages.try_emplace(page);
    return at->second.stop.get_token();
}

void CallsAnsweredByEvent::answered(const std::string& call, CallAnswer answer)
{
    std::string page;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_calls.find(call);
        if (found == m_calls.end())
            return;
        found->second.answer = std::move(answer);
        page = found->second.page;
    }
    m_tell(page, call);
}

CallsAnsweredByEvent::State CallsAnsweredByEvent::take(const std::string& page, const std::string& call, CallAnswer& answer)
{
    std::lock_guard lock(m_mutex);
    auto found = m_calls.find(call);
    if (found == m_calls.end() || found->second.page != page)
        return State::Unknown;
    if (!found->second.answer)
        return State::Running;
    answer = std::move(*found->second.answer);
    m_calls.erase(found);
    return State::Answered;
}

void CallsAnsweredByEvent::drop(const std::string& page, const std::string& call)
{
    std::stop_source stop;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_calls.find(call);
        if (found == m_calls.end() || found->second.page != page)
            return;
        // The copy shares its stop state with the call's own source, so it still works after the
        // erase.
        stop = found->second.stop;
        m_calls.erase(found);
    }
    // Outside the lock: what stops with it (an import's child being killed) may take a moment.
    stop.request_stop();
}

void CallsAnsweredByEvent::stream_opened(const std::string& page)
{
    std::lock_guard lock(m_mutex);
    Page& known = m_pages[page];
    ++known.open_streams;
    known.closed_at.reset();
}

void CallsAnsweredByEvent::stream_closed(const std::string& page)
{
    std::lock_guard lock(m_mutex);
    auto found = m_pages.find(page);
    if (found == m_pages.end())
        return;
    // A page that reconnects may open its new stream before the old one closes: the count goes 1,
    // 2, 1 and closed_at stays empty.
    if (--found->second.open_streams <= 0) {
        found->second.open_streams = 0;
        found->second.closed_at = Clock::now();
    }
}

void CallsAnsweredByEvent::check(Clock::time_point now)
{
    std::vector<std::stop_source> gone;
    {
        std::lock_guard lock(m_mutex);
        for (auto at = m_calls.begin(); at != m_calls.end();) {
            const Page& page = m_pages[at->second.page];
            // A stream closed at second 10 and a call begun at 12 give 12 as the start, so the
            // call goes once now is past 15. Without a closed_at it goes once now is past 22.
            const bool page_gone =
                page.open_streams == 0 &&
                (page.closed_at ? now - std::max(*page.closed_at, at->second.began) > kPageGoneAfter
                                : now - at->second.began > kPageNeverOpenedAfter);
            if (page_gone) {
                gone.push_back(at->second.stop);
                at = m_calls.erase(at);
            } else {
                ++at;
            }
        }
        // A page with neither a stream nor a call is forgotten.
        std::erase_if(m_pages, [&](const auto& entry) {
            // Looked at after the calls above are removed, so a page whose last call just went is
            // forgotten in this same check.
            return entry.second.open_streams == 0 &&
                   std::none_of(m_calls.begin(), m_calls.end(), [&](const auto& call) { return call.second.page == entry.first; });
        });
    }
    for (std::stop_source& stop : gone)
        stop.request_stop();
}

void CallsAnsweredByEvent::stop_all()
{
    std::map<std::string, Call, std::less<>> calls;
    {
        std::lock_guard lock(m_mutex);
        calls.swap(m_calls);
    }
    for (auto& [id, call] : calls)
        call.stop.request_stop();
}

bool CallsAnsweredByEvent::has_calls() const
{
    std::lock_guard lock(m_mutex);
    // An answer that is kept but not yet taken still counts as a call.
    return !m_calls.empty();
}

} // namespace ostrel
