/*
 * Delivers a call's answer through one of three callbacks and keeps it to one. Each path to them
 * (value, text, bytes, the destructor's rejection) must first flip `m_used`, so whichever comes
 * first wins, even across threads. An unfinished text is completed before that flip, so a failure
 * of its rest can still reject the call.
 */
#include "shell/invocation.hpp"

namespace ostrel {

std::size_t JsonText::size() const
{
    std::size_t bytes = 0;
    for (const std::string& piece : pieces)
        bytes += piece.size();
    return bytes;
}

Result<void> JsonText::complete()
{
    while (rest) {
        // A failure returns from here with the pieces gathered so far kept; an empty list clears
        // `rest`, which ends the loop.
        std::vector<std::string> written = OSTREL_TRY(rest());
        if (written.empty())
            rest = nullptr;
        for (std::string& piece : written)
            pieces.push_back(std::move(piece));
    }
    return ok();
}

std::string JsonText::joined() &&
{
    if (pieces.size() == 1)
        return std::move(pieces.front());
    std::string text;
    // One allocation for the whole text, so appending never moves what is already copied.
    text.reserve(size());
    for (std::string& piece : pieces) {
        text += piece;
        piece = std::string(); // each piece goes as soon as it is copied
    }
    pieces.clear();
    return text;
}

Responder::~Responder()
{
    if (!m_used.load())
        answer(false, nlohmann::ordered_json("The command ended without an answer."));
}

void Responder::answer(bool ok, const nlohmann::ordered_json& value)
{
    bool expected = false;
    if (!m_used.compare_exchange_strong(expected, true))
        return;
    if (m_callback)
        m_callback(ok, value);
}

void Responder::resolve(JsonText result)
{
    if (result.rest && !(m_text_callback && m_takes_unfinished_text)) {
        if (auto completed = result.complete(); !completed) {
            reject(completed.error().message());
            return;
        }
    }
    if (!m_text_callback) {
        answer(true, nlohmann::ordered_json::parse(std::move(result).joined()));
        return;
    }
    // Claimed here because this path bypasses `answer`, which does its own claiming.
    bool expected = false;
    if (!m_used.compare_exchange_strong(expected, true))
        return;
    m_text_callback(std::move(result));
}

void Responder::resolve_bytes(RawBytes bytes)
{
    if (!m_bytes_callback) {
        answer(true, nlohmann::ordered_json::binary(std::move(bytes)));
        return;
    }
    bool expected = false;
    if (!m_used.compare_exchange_strong(expected, true))
        return;
    m_bytes_callback(std::move(bytes));
}

} // namespace ostrel
