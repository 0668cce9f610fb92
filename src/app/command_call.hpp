#pragma once

// What a command's handler receives: the page's arguments, decoded by key with the refusal texts the
// page is shown, the shared services looked up by type, and the application handle. Handlers decode
// every argument first, in the command table's order, and only then act, so a refused call changes
// nothing.
//
// An argument under a key that names a path ("path", "filePath", "from", "to", ...; see
// command_call.cpp) whose text, or one of whose texts, holds a NUL character is refused as it is
// decoded: "a path may not contain a NUL character".

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/command_table.hpp"
#include "shell/invocation.hpp"
#include "app/json_decode.hpp"
#include "shell/app.hpp"

namespace ostrel {

class CommandCall {
public:
    CommandCall(App& app, const CommandRow& row, Invocation& invocation)
        : m_app(app), m_row(row), m_invocation(invocation)
    {
    }

    std::string_view name() const { return m_row.name; }
    App& app() const { return m_app; }

    // A required page argument.
    template <class T>
    Result<T> arg(std::string_view key) const
    {
        auto member = OSTREL_TRY(find_member(key));
        if (!member)
            return fail(refusal(key, str_cat("command ", m_row.name, " missing required key ", key)));
        auto decoded = decode_value<T>(*member);
        if (!decoded)
            return fail(refusal(key, decoded.error().message()));
        return std::move(decoded).value();
    }

    // A required text argument moved out of the call's payload, for a text the command keeps whole
    // while it answers (one of hundreds of MB, which a copy would double). Taken last, once every
    // other argument is decoded: the key holds an empty text after it.
    Result<std::string> take_text_arg(std::string_view key);

    // An optional page argument: absent and JSON null both give an empty value.
    template <class T>
    Result<std::optional<T>> optional_arg(std::string_view key) const
    {
        auto member = OSTREL_TRY(find_member(key));
        if (!member || member->is_null())
            return std::optional<T>{};
        auto decoded = decode_value<T>(*member);
        if (!decoded)
            return fail(refusal(key, decoded.error().message()));
        return std::optional<T>(std::move(decoded).value());
    }

    // A shared service, by its type. The key only names it in the message; the page never sends it.
    template <class T>
    Result<std::shared_ptr<T>> require(std::string_view key) const
    {
        auto value = m_app.services().try_get<T>();
        if (!value)
            return fail("service `", key, "` for command `", m_row.name, "` is not available yet");
        return value;
    }

    // The raw body of a call that sent bytes instead of a JSON object.
    Result<const RawBytes*> raw_body() const;
    // The bytes argument `key`: the bytes sent beside the arguments (or as the whole body), or, from
    // a caller that sent JSON only (`ostrel invoke`, a script), the key's array of numbers, decoded
    // into `decoded`. The answer views the call's payload or `decoded`.
    Result<std::span<const std::uint8_t>> bytes_arg(std::string_view key, RawBytes& decoded) const;
    // The bytes sent beside the JSON arguments; nothing for a call that sent JSON only or bytes only.
    std::optional<std::span<const std::uint8_t>> bytes_beside_arguments() const;
    std::optional<std::string> header(std::string_view lower_case_name) const;
    // Stopped once the caller has gone (see Invocation::watch_caller); never where the transport
    // cannot tell.
    std::stop_token caller_gone() const
    {
        return m_invocation.watch_caller ? m_invocation.watch_caller() : std::stop_token();
    }

private:
    // The payload member `key`: null when absent; an error when the payload is raw bytes.
    Result<const nlohmann::ordered_json*> find_member(std::string_view key) const;
    Error refusal(std::string_view key, std::string_view detail) const;

    App& m_app;
    const CommandRow& m_row;
    Invocation& m_invocation;
};

} // namespace ostrel
