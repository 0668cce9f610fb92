/*
 * Opens the native file dialogs for the page and answers with the chosen path, or null when there
 * is none. The decode_json overloads turn the page's values into dialog types, and the handlers
 * reach them through the call's argument lookup. A kind or filter that does not decode ends the
 * command before a dialog is shown.
 */
#include "commands/file_dialogs.hpp"

#include <span>

#include "shell/file_dialogs.hpp"
#include "document_files/inspect/file_pick.hpp"
#include "filesystem/write_guard.hpp"
#include "util/decode_messages.hpp"

namespace ostrel {

namespace {

// Finds the text in `names` and uses its position as the enumerator's value: a match at index 1
// becomes the enumerator whose value is 1. The names must therefore stand in the enum's order,
// counted from 0 without gaps. Adding or moving an enumerator without its name would silently
// yield the wrong kind. The comparison is exact, so "Document" does not match "document".
template <class Kind, std::size_t N>
Result<Kind> decode_kind(const nlohmann::ordered_json& value, const std::array<std::string_view, N>& names)
{
    if (!value.is_string())
        return fail(invalid_json_type(value, "variant identifier"));
    // get_ref throws on a value that is not a string, so the type check above has to come first.
    const auto& text = value.get_ref<const std::string&>();
    for (std::size_t index = 0; index < N; ++index)
        if (text == names[index])
            return static_cast<Kind>(index);
    // The error is given the whole name table, so it can tell the caller which kinds exist.
    return fail(decode::unknown_variant(text, std::span<const std::string_view>(names.data(), N)));
}

} // namespace

// The page sends a kind as its name: "document", "save_as", ...
Result<OpenPickKind> decode_json(const nlohmann::ordered_json& value, std::type_identity<OpenPickKind>)
{
    return decode_kind<OpenPickKind>(value, k_open_pick_kind_names);
}

// The std::type_identity parameter carries no data; it only selects the overload, since the return
// type alone could not.
Result<SavePickKind> decode_json(const nlohmann::ordered_json& value, std::type_identity<SavePickKind>)
{
    return decode_kind<SavePickKind>(value, k_save_pick_kind_names);
}

// A filter is the pair [name, [extension, ...]].
Result<DialogFilter> decode_json(const nlohmann::ordered_json& value, std::type_identity<DialogFilter>)
{
    // The type is tested before the length because size() also counts the members of an object:
    // {"a":1,"b":2} has size 2 and would pass the second check alone.
    if (!value.is_array())
        return fail(invalid_json_type(value, "a tuple of size 2"));
    if (value.size() != 2)
        return fail(decode::invalid_length(value.size(), "a tuple of size 2"));
    DialogFilter filter;
    // For ["Text", ["md", "txt"]] the name becomes "Text" and the extensions "md" and "txt".
    filter.name = OSTREL_TRY(decode_value<std::string>(value[0]));
    filter.extensions = OSTREL_TRY(decode_value<std::vector<std::string>>(value[1]));
    return filter;
}

// The three are asynchronous; each shows its dialog on the blocking pool and waits for it there,
// so the worker thread is the only one held while the user chooses.
void bind_file_dialogs_commands(CommandHandlers& handlers)
{
    handlers.bind("pick_open_path", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto dialogs = OSTREL_TRY(call.require<FileDialogs>("app"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto kind = OSTREL_TRY(call.arg<OpenPickKind>("kind"));
        auto default_dir = OSTREL_TRY(call.optional_arg<std::string>("defaultDir"));
        auto filters = OSTREL_TRY(call.optional_arg<std::vector<DialogFilter>>("filters"));
        // Absent filters become an empty list here, so pick_open_path does not have to tell the
        // two apart.
        auto picked = OSTREL_TRY(pick_open_path(call.app().runtime(), *dialogs, *guard, kind, std::move(default_dir),
                                                filters.value_or(std::vector<DialogFilter>{})));
        // Null is a successful answer without a path; errors have already left through OSTREL_TRY
        // above.
        return picked ? nlohmann::ordered_json(*picked) : nlohmann::ordered_json(nullptr);
    });

    handlers.bind("pick_save_path", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto dialogs = OSTREL_TRY(call.require<FileDialogs>("app"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto kind = OSTREL_TRY(call.arg<SavePickKind>("kind"));
        auto default_name = OSTREL_TRY(call.optional_arg<std::string>("defaultName"));
        auto default_dir = OSTREL_TRY(call.optional_arg<std::string>("defaultDir"));
        auto filters = OSTREL_TRY(call.optional_arg<std::vector<DialogFilter>>("filters"));
        auto picked = OSTREL_TRY(pick_save_path(call.app().runtime(), *dialogs, *guard, kind, std::move(default_name),
                                                std::move(default_dir), filters.value_or(std::vector<DialogFilter>{})));
        return picked ? nlohmann::ordered_json(*picked) : nlohmann::ordered_json(nullptr);
    });

    // Takes neither a kind nor filters, only the folder to start in.
    handlers.bind("pick_output_folder", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto dialogs = OSTREL_TRY(call.require<FileDialogs>("app"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto default_dir = OSTREL_TRY(call.optional_arg<std::string>("defaultDir"));
        auto picked = OSTREL_TRY(pick_output_folder(call.app().runtime(), *dialogs, *guard, std::move(default_dir)));
        return picked ? nlohmann::ordered_json(*picked) : nlohmann::ordered_json(nullptr);
    });
}

} // namespace ostrel
