#pragma once

// One call of the page: the command's name, its payload (a JSON object of arguments or raw bytes), the
// request's headers and the responder through which it is answered exactly once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel {

// A one-shot answer channel. The first resolve or reject is delivered; later ones are ignored. A
// responder dropped without an answer rejects the call, so the page never waits forever.
class Responder {
public:
    // `ok` true: `value` is the result; false: `value` is the rejection text as a JSON string.
    using Callback = std::function<void(bool ok, const nlohmann::ordered_json& value)>;

    explicit Responder(Callback callback) : m_callback(std::move(callback)) {}
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    void resolve(const nlohmann::ordered_json& value) { answer(true, value); }
    void reject(const std::string& message) { answer(false, nlohmann::ordered_json(message)); }
    bool answered() const { return m_used.load(); }

private:
    void answer(bool ok, const nlohmann::ordered_json& value);

    Callback m_callback;
    std::atomic<bool> m_used{false};
};

using RawBytes = std::vector<std::uint8_t>;

struct Invocation {
    std::string name;
    std::variant<nlohmann::ordered_json, RawBytes> payload = nlohmann::ordered_json::object();
    std::map<std::string, std::string> headers; // names in lower case
    std::shared_ptr<Responder> responder;
};

} // namespace ostrel
