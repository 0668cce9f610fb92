/*
 * Turns JSON into an execution context, and a context into the data a template is filled from. The
 * readers are templates over the JSON type, so ordered and plain JSON go through the same field
 * tables, from the outer context down to document, chat and meta. A context read without meta gets
 * the present times. The way out writes its keys in ascending byte order and sorts the objects
 * inside variable values as well.
 */
#include "ostrels/execution_context.hpp"

#include <ctime>
#include <string_view>

#include "util/json/json_fields.hpp"

#ifndef OSTREL_APP_VERSION
#error "OSTREL_APP_VERSION must name the program's version"
#endif

namespace ostrel {

namespace {

// One element that is not a string fails the whole list; OSTREL_TRY leaves the function with its
// error.
template <class Json>
Result<std::vector<std::string>> read_text_list(const Json& value)
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& element : value)
        texts.push_back(OSTREL_TRY(json::read_string(element)));
    return texts;
}

template <class Json>
Result<std::optional<std::string>> read_optional_text(const Json& value)
{
    return json::read_optional(&value, json::read_string<Json>);
}

// Only id and title are marked Required. A row ties a JSON key to a member and the reader for its
// type, so a new member needs a row here and a line in build_template_data to reach a template.
template <class Json>
constexpr Field<DocumentContext, Json> kDocumentFields[] = {
    read_by<Json, &DocumentContext::id, json::read_string<Json>>("id", Presence::Required),
    read_by<Json, &DocumentContext::title, json::read_string<Json>>("title", Presence::Required),
    read_by<Json, &DocumentContext::word_count, json::read_u64<Json>>("word_count"),
    read_by<Json, &DocumentContext::tags, read_text_list<Json>>("tags"),
    read_by<Json, &DocumentContext::language, read_optional_text<Json>>("language"),
};

template <class Json>
Result<DocumentContext> read_document(const Json& value)
{
    return json::read_record(value, "struct DocumentContext", kDocumentFields<Json>);
}

template <class Json>
constexpr Field<ChatContextMessage, Json> kMessageFields[] = {
    read_by<Json, &ChatContextMessage::role, json::read_string<Json>>("role", Presence::Required),
    read_by<Json, &ChatContextMessage::content, json::read_string<Json>>("content", Presence::Required),
};

template <class Json>
Result<ChatContextMessage> read_message(const Json& value)
{
    return json::read_record(value, "struct ChatMessage", kMessageFields<Json>);
}

template <class Json>
Result<std::vector<ChatContextMessage>> read_messages(const Json& value)
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<ChatContextMessage> messages;
    for (const auto& element : value)
        messages.push_back(OSTREL_TRY(read_message(element)));
    return messages;
}

// No chat key is marked Required, but a message in the list needs both role and content.
template <class Json>
constexpr Field<ChatContext, Json> kChatFields[] = {
    read_by<Json, &ChatContext::history, json::read_string<Json>>("history"),
    read_by<Json, &ChatContext::messages, read_messages<Json>>("messages"),
    read_by<Json, &ChatContext::last_message, json::read_string<Json>>("last_message"),
    read_by<Json, &ChatContext::message_count, json::read_u64<Json>>("message_count"),
};

template <class Json>
Result<ChatContext> read_chat(const Json& value)
{
    return json::read_record(value, "struct ChatContext", kChatFields<Json>);
}

template <class Json>
Result<UtcTime> read_now(const Json& value)
{
    return parse_datetime(OSTREL_TRY(json::read_string(value)));
}

// A meta object must bring now, now_date and now_time itself; the present times replace a missing
// meta as a whole, not single keys of it.
template <class Json>
constexpr Field<MetaContext, Json> kMetaFields[] = {
    read_by<Json, &MetaContext::now, read_now<Json>>("now", Presence::Required),
    read_by<Json, &MetaContext::now_date, json::read_string<Json>>("now_date", Presence::Required),
    read_by<Json, &MetaContext::now_time, json::read_string<Json>>("now_time", Presence::Required),
    read_by<Json, &MetaContext::language, json::read_string<Json>>("language"),
    read_by<Json, &MetaContext::provider, json::read_string<Json>>("provider"),
    read_by<Json, &MetaContext::model, json::read_string<Json>>("model"),
    read_by<Json, &MetaContext::app_version, json::read_string<Json>>("app_version"),
};

template <class Json>
Result<MetaContext> read_meta(const Json& value)
{
    return json::read_record(value, "struct MetaContext", kMetaFields<Json>);
}

// The values go on as they are, whatever their kind.
template <class Json>
Result<std::map<std::string, nlohmann::ordered_json>> read_variables(const Json& value)
{
    if (!value.is_object())
        return fail(json::mismatch(value, decode::kMap));
    // The map puts the names in ascending byte order, which build_template_data relies on.
    // Converting to ordered JSON gives both input types one form from here on.
    std::map<std::string, nlohmann::ordered_json> variables;
    for (auto entry = value.begin(); entry != value.end(); ++entry)
        variables.insert_or_assign(entry.key(), nlohmann::ordered_json(entry.value()));
    return variables;
}

template <class Json>
Result<std::optional<DocumentContext>> read_optional_document(const Json& value)
{
    return json::read_optional(&value, read_document<Json>);
}

template <class Json>
Result<std::optional<ChatContext>> read_optional_chat(const Json& value)
{
    return json::read_optional(&value, read_chat<Json>);
}

// In the array form the document and the chat hold their places, as null when absent.
template <class Json>
constexpr Field<ExecutionContext, Json> kContextFields[] = {
    read_by<Json, &ExecutionContext::content, json::read_string<Json>>("content"),
    read_by<Json, &ExecutionContext::variables, read_variables<Json>>("variables"),
    read_by<Json, &ExecutionContext::document, read_optional_document<Json>>("document", Presence::InArray),
    read_by<Json, &ExecutionContext::chat, read_optional_chat<Json>>("chat", Presence::InArray),
    read_by<Json, &ExecutionContext::meta, read_meta<Json>>("meta"),
    read_by<Json, &ExecutionContext::playbook_path, read_optional_text<Json>>("playbook_path"),
};

// A context without `meta` takes the present times.
template <class Json>
Result<ExecutionContext> read_context(const Json& value)
{
    ExecutionContext context;
    const auto met = OSTREL_TRY(json::read_fields(value, "struct ExecutionContext", kContextFields<Json>, context));
    // The field reader reports which keys the input held, so a meta that was given is kept as read
    // and only a missing one is filled in.
    if (!met.has("meta"))
        context.meta = current_meta_times();
    return context;
}

// strftime returns 0 when the text and its terminator do not fit, which gives an empty string
// here. With four-digit years the two patterns in use need 10 and 8 characters of the 32.
std::string format_local(const std::tm& local, const char* pattern)
{
    char buffer[32];
    auto length = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, length);
}

} // namespace

// Date, time and now come from one clock reading, so they cannot fall on two sides of midnight.
// now is UTC, the two texts are local: 23:30 UTC at +02:00 gives 01:30 and the next day's date.
// Provider and model are not set here.
MetaContext current_meta_times()
{
    MetaContext meta;
    meta.now = now_utc();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(meta.now));
    // localtime_r fills this local struct, where localtime may share one buffer between threads.
    std::tm local{};
    ::localtime_r(&seconds, &local);
    meta.now_date = format_local(local, "%Y-%m-%d");
    meta.now_time = format_local(local, "%H:%M:%S");
    meta.language = "en";
    meta.app_version = OSTREL_APP_VERSION;
    return meta;
}

Result<ExecutionContext> deserialize_execution_context(const nlohmann::ordered_json& value) { return read_context(value); }
Result<ExecutionContext> deserialize_execution_context(const nlohmann::json& value) { return read_context(value); }

// Rebuilds objects with their keys in ascending byte order at every depth; arrays keep their
// order. {"b":1,"a":{"d":2,"c":3}} becomes {"a":{"c":3,"d":2},"b":1}.
nlohmann::ordered_json sorted_json(const nlohmann::ordered_json& value)
{
    if (value.is_array()) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& element : value)
            out.push_back(sorted_json(element));
        return out;
    }
    if (!value.is_object())
        return value;
    // Holds views and pointers into value, which stays untouched until the copies are made below.
    std::map<std::string_view, const nlohmann::ordered_json*> members;
    for (auto entry = value.begin(); entry != value.end(); ++entry)
        members.emplace(entry.key(), &entry.value());
    auto out = nlohmann::ordered_json::object();
    for (const auto& [key, member] : members)
        out[std::string(key)] = sorted_json(*member);
    return out;
}

// Ordered JSON keeps the order of insertion, so the order of the statements is the order of the
// keys, and a new key must go in at its sorted place.
Result<nlohmann::ordered_json> build_template_data(const ExecutionContext& context)
{
    using Json = nlohmann::ordered_json;
    Json data = Json::object();
    // Keys go in ascending byte order: chat, content, document, meta, variables.
    if (context.chat) {
        Json messages = Json::array();
        for (const auto& message : context.chat->messages)
            messages.push_back(Json{{"content", message.content}, {"role", message.role}});
        // An absent chat leaves the key out instead of writing null; the document below works the
        // same way.
        data["chat"] = Json{{"history", context.chat->history},
                            {"last_message", context.chat->last_message},
                            {"message_count", context.chat->message_count},
                            {"messages", std::move(messages)}};
    }
    data["content"] = context.content;
    if (context.document) {
        const auto& document = *context.document;
        // Filled key by key because language may be missing and belongs between id and tags.
        Json object = Json::object();
        object["id"] = document.id;
        if (document.language)
            object["language"] = *document.language;
        object["tags"] = document.tags;
        object["title"] = document.title;
        object["word_count"] = document.word_count;
        data["document"] = std::move(object);
    }
    const auto& meta = context.meta;
    data["meta"] = Json{{"app_version", meta.app_version},   {"language", meta.language},
                        {"model", meta.model},               {"now", format_rfc3339(meta.now, UtcSuffix::Z)},
                        {"now_date", meta.now_date},         {"now_time", meta.now_time},
                        {"provider", meta.provider}};
    Json variables = Json::object();
    // The names are sorted by the map already; sorted_json is for the objects inside the values.
    for (const auto& [name, value] : context.variables)
        variables[name] = sorted_json(value);
    data["variables"] = std::move(variables);
    return data;
}

} // namespace ostrel
