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

} // namespace ostrel
