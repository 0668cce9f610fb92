#pragma once

// The run context of a recipe: the text it works on, the values chosen for its variables, facts
// about the document, an optional chat transcript and the meta facts (time, languages, provider,
// model, program version). The page sends it as the argument `context`; back-end code builds
// contexts too. A plain value owned by the request that made it.
//
// Reading (the page's JSON): keys matched exactly, unknown keys dropped; an object, or an array
// of the fields in declared order (trailing fields with a default may be left off; in the array
// form of the context the `document` and `chat` elements are required, null standing for none).
// Null means "absent" only for `document`, `chat`, `playbook_path` and the document's
// `language`; elsewhere it refuses the context. Integers are JSON integers of zero or more.
// `meta.now` takes the relaxed date-time form of parse_datetime and is kept in UTC. A context
// without `meta` takes current_meta_times(); a `meta` given must carry `now`, `now_date` and
// `now_time`.
//
// The template data (build_template_data): objects with their keys in ascending byte order,
// `document` and `chat` only when present, `meta.now` as RFC 3339 UTC text with "Z", and never
// `playbook_path`:
//   {"chat": {...}, "content": "...", "document": {"id", "language"?, "tags", "title",
//    "word_count"}, "meta": {"app_version", "language", "model", "now", "now_date", "now_time",
//    "provider"}, "variables": {...}}

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"
#include "util/time_format.hpp"

namespace ostrel {

struct DocumentContext {
    std::string id;
    std::string title;
    // The sender's count; never counted here.
    std::uint64_t word_count = 0;
    std::vector<std::string> tags;
    // The document's language code; it chooses the answer-language directive.
    std::optional<std::string> language;

    bool operator==(const DocumentContext&) const = default;
};

struct ChatContextMessage {
    std::string role;
    std::string content;

    bool operator==(const ChatContextMessage&) const = default;
};

struct ChatContext {
    std::string history;
    std::vector<ChatContextMessage> messages;
    std::string last_message;
    // Whatever the sender put there; not derived from `messages`.
    std::uint64_t message_count = 0;

    bool operator==(const ChatContext&) const = default;
};

struct MetaContext {
    UtcTime now{};
    std::string now_date;
    std::string now_time;
    std::string language;
    std::string provider;
    std::string model;
    std::string app_version;

    bool operator==(const MetaContext&) const = default;
};

struct ExecutionContext {
    std::string content;
    std::map<std::string, nlohmann::ordered_json> variables;
    std::optional<DocumentContext> document;
    std::optional<ChatContext> chat;
    MetaContext meta;
    // The playbook file chosen for a playbook recipe, for the code that runs it; no template
    // sees it.
    std::optional<std::string> playbook_path;

    bool operator==(const ExecutionContext&) const = default;
};

// The meta facts of a context built now, from one reading of the clock: `now` the instant,
// `now_date` ("%Y-%m-%d") and `now_time` ("%H:%M:%S") in the local time zone, because a user's
// "today" is local; language "en", empty provider and model, the program's version.
MetaContext current_meta_times();

// The context of the page's JSON value; the message is the bare reason ("missing field `id`").
Result<ExecutionContext> deserialize_execution_context(const nlohmann::ordered_json& value);
Result<ExecutionContext> deserialize_execution_context(const nlohmann::json& value);

// The dispatcher's decoder for an argument of this type.
inline Result<ExecutionContext> decode_json(const nlohmann::ordered_json& value, std::type_identity<ExecutionContext>)
{
    return deserialize_execution_context(value);
}

// The data a recipe's templates are rendered against.
Result<nlohmann::ordered_json> build_template_data(const ExecutionContext& context);

// `value` with the members of every object, at every depth, in ascending byte order of their keys.
nlohmann::ordered_json sorted_json(const nlohmann::ordered_json& value);

} // namespace ostrel
