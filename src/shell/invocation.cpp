#include "shell/invocation.hpp"

namespace ostrel {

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
    if (!m_text_callback) {
        answer(true, nlohmann::ordered_json::parse(result.text));
        return;
    }
    bool expected = false;
    if (!m_used.compare_exchange_strong(expected, true))
        return;
    m_text_callback(std::move(result.text));
}

} // namespace ostrel
