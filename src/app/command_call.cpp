/*
 * Holds a handler's reads to its command's row, then finds the value in the call's payload and
 * hands it out or builds the refusal text. The payload is taken apart in three forms: a JSON
 * value, raw bytes, or JSON arguments with bytes beside them. A read by key goes through
 * check_declared, then find_member, then the decoder, so a wrong declaration shows before anything
 * about the page's data does. What find_member, raw_body and the byte readers return points into
 * the call's own payload, so it is good while that payload is left as it is. With a probe set,
 * reads by key are told to the probe and leave the payload untouched.
 */
#include "app/command_call.hpp"

#include <algorithm>

namespace ostrel {

namespace {

// Looks at a text or at the direct items of an array, which covers one path and a list of paths.
// With NUL written as 0, "a0b" and ["a", "b0c"] give true; an empty array, a number, null or a
// text nested deeper gives false, and the decoder then judges the value's type.
bool holds_nul(const nlohmann::ordered_json& value)
{
    // std::string::find searches the stored length, so it sees a NUL in the middle, where a C
    // string function would stop. get_ref looks at the text in place, without a copy.
    if (value.is_string())
        return value.get_ref<const std::string&>().find('\0') != std::string::npos;
    if (value.is_array())
        return std::any_of(value.begin(), value.end(), [](const nlohmann::ordered_json& item) {
            return item.is_string() && item.get_ref<const std::string&>().find('\0') != std::string::npos;
        });
    return false;
}

} // namespace

// Takes the same steps as arg<std::string>, with the same refusal texts, but moves the text out at
// the end. A second read of the key would still find a member and succeed, with the emptied text,
// so nothing may need the argument again.
Result<std::string> CommandCall::take_text_arg(std::string_view key)
{
    if (m_probe)
        return probed<std::string>(key, true);
    OSTREL_TRY_VOID(check_declared(key, &kArgType<std::string>, true));
    auto member = OSTREL_TRY(find_member(key));
    if (!member)
        return fail(refusal(key, str_cat("command ", m_row.name, " missing required key ", key)));
    // JSON null is a member too, so it gets past the missing-key test and is refused here. The
    // decoder is run just for its message; reading error() unchecked relies on it refusing
    // whatever is not a JSON string.
    if (!member->is_string())
        return fail(refusal(key, decode_value<std::string>(*member).error().message()));
    // The payload is this call's own (find_member only reads it).
    return std::move(const_cast<nlohmann::ordered_json*>(member)->get_ref<std::string&>());
}

// Types are compared by the address of their kArgType object, so the C++ type must be the very one
// declared, not merely one that reads the same JSON. For example, `limit` of search_chunks is
// declared std::uint64_t, and a handler reading it as std::int64_t is refused even when the page
// sends 10.
Result<void> CommandCall::check_declared(std::string_view key, const ArgType* type, bool required) const
{
    const CommandArg* declared = m_row.find_arg(key);
    if (!declared)
        return fail("command `", m_row.name, "` reads the argument `", key, "`, which its row does not declare");
    // Reading as the JSON value itself lifts the type test but not the presence test. A wrong
    // presence gets this same text: `cancelKey` of `chat` is optional, so reading it with arg
    // instead of optional_arg fails here although the type is right.
    if ((type != declared->type && type != &kArgType<nlohmann::ordered_json>) || required != declared->required)
        return fail("command `", m_row.name, "` reads the argument `", key, "` as another type than its row declares");
    return ok();
}

// Keeps two cases apart for its callers: a null pointer means the key is absent, which
// optional_arg accepts and the required reads refuse, while an error means the call cannot be read
// this way at all. A member that is JSON null comes back as a pointer to that null, not as a null
// pointer.
Result<const nlohmann::ordered_json*> CommandCall::find_member(std::string_view key) const
{
    const auto* object = std::get_if<nlohmann::ordered_json>(&m_invocation.payload);
    // Arguments sent with bytes beside them are looked up like plain JSON ones, so a handler reads
    // its other keys the same way in both forms.
    if (const auto* framed = std::get_if<ArgumentsWithBytes>(&m_invocation.payload))
        object = &framed->arguments;
    if (!object)
        return fail(refusal(key, str_cat("command ", m_row.name, " expected a value for key ", key,
                                         " but the IPC call used a bytes payload")));
    // A JSON payload that is no object, such as null or an array, counts as one without keys:
    // optional arguments come out empty and a required one is reported as missing.
    if (!object->is_object())
        return static_cast<const nlohmann::ordered_json*>(nullptr);
    auto found = object->find(key);
    if (found == object->end())
        return static_cast<const nlohmann::ordered_json*>(nullptr);
    // No file system call can take such a path: it would stop at the NUL and name another file.
    const CommandArg* declared = m_row.find_arg(key);
    // Tested here, before decoding, so that arg, optional_arg and take_text_arg all apply it and
    // no handler has to.
    if (declared && declared->kind == ArgKind::Path && holds_nul(*found))
        return fail(refusal(key, "a path may not contain a NUL character"));
    return &*found;
}

// The shared form of a refusal about one argument. A get_document call without its `id` gives:
// invalid args `id` for command `get_document`: command get_document missing required key id.
Error CommandCall::refusal(std::string_view key, std::string_view detail) const
{
    return Error::make("invalid args `", key, "` for command `", m_row.name, "`: ", detail);
}

// Accepts a payload that is bytes and nothing else. A call with arguments and bytes together fails
// here too; its bytes are reached through bytes_arg or bytes_beside_arguments.
Result<const RawBytes*> CommandCall::raw_body() const
{
    const auto* bytes = std::get_if<RawBytes>(&m_invocation.payload);
    if (!bytes)
        return fail("command ", m_row.name, " expected a bytes payload but the IPC call sent JSON");
    return bytes;
}

// Tries the forms in order: bytes beside the arguments, the whole body as bytes, then a JSON array
// of numbers. Just the last one fills `decoded`, and the caller cannot tell from the answer which
// was used, so `decoded` must live as long as the returned span.
Result<std::span<const std::uint8_t>> CommandCall::bytes_arg(std::string_view key, RawBytes& decoded) const
{
    if (m_probe) {
        // Told to the probe before the row is tested, so an undeclared key reaches it as a null
        // declaration instead of ending in the refusal below.
        m_probe->read(m_row.find_arg(key), key, &kArgType<RawBytes>, true);
        return std::span<const std::uint8_t>();
    }
    const CommandArg* declared = m_row.find_arg(key);
    if (!declared || declared->kind != ArgKind::Bytes)
        return fail("command `", m_row.name, "` reads the bytes `", key, "`, which its row does not declare");
    if (const auto* framed = std::get_if<ArgumentsWithBytes>(&m_invocation.payload)) {
        // A key among the arguments as well would leave two candidates for one value, so the call
        // is refused rather than one of them silently dropped.
        if (framed->arguments.contains(key))
            return fail(refusal(key, "the bytes are sent beside the arguments, not among them"));
        return framed->bytes();
    }
    // A body that is all bytes has no room for other keys. For save_binary_file this gives
    // `contents`, but reading `filePath` from the same call fails in find_member.
    if (const auto* bytes = std::get_if<RawBytes>(&m_invocation.payload))
        return std::span<const std::uint8_t>(*bytes);
    // arg repeats the row check, now on type and presence as well as kind. The assignment replaces
    // what `decoded` held, so a span from an earlier call with the same buffer is no longer valid.
    decoded = OSTREL_TRY(arg<RawBytes>(key));
    return std::span<const std::uint8_t>(decoded);
}

// An empty span and no value differ: a call framed with zero bytes gives an empty span, a call
// without the frame gives nothing.
std::optional<std::span<const std::uint8_t>> CommandCall::bytes_beside_arguments() const
{
    if (const auto* framed = std::get_if<ArgumentsWithBytes>(&m_invocation.payload))
        return framed->bytes();
    return std::nullopt;
}

// The name is looked up exactly as given, with no change of case, so the caller must pass it in
// lower case. The value comes back as a copy that does not depend on the call.
std::optional<std::string> CommandCall::header(std::string_view lower_case_name) const
{
    auto found = m_invocation.headers.find(std::string(lower_case_name));
    if (found == m_invocation.headers.end())
        return std::nullopt;
    return found->second;
}

} // namespace ostrel
