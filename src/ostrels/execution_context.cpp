#include "ostrels/execution_context.hpp"

#include <ctime>
#include <string_view>

#include "util/json/json_reader.hpp"

#ifndef OSTREL_APP_VERSION
#error "OSTREL_APP_VERSION must name the program's version"
#endif

namespace ostrel {

namespace {

constexpr std::string_view kContextFields[] = {"content", "variables", "document", "chat", "meta", "playbook_path"};
constexpr std::string_view kDocumentFields[] = {"id", "title", "word_count", "tags", "language"};
constexpr std::string_view kChatFields[] = {"history", "messages", "last_message", "message_count"};
constexpr std::string_view kMessageFields[] = {"role", "content"};
constexpr std::string_view kMetaFields[] = {"now", "now_date", "now_time", "language", "provider", "model", "app_version"};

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
Result<DocumentContext> read_document(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct DocumentContext", kDocumentFields));
    DocumentContext document;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: document.id = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: document.title = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: document.word_count = OSTREL_TRY(json::read_u64(member->value)); break;
        case 3: document.tags = OSTREL_TRY(read_text_list(member->value)); break;
        case 4: document.language = OSTREL_TRY(json::read_optional(&member->value, json::read_string<Json>)); break;
        default: break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return document;
}

template <class Json>
Result<ChatContextMessage> read_message(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct ChatMessage", kMessageFields));
    ChatContextMessage message;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: message.role = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: message.content = OSTREL_TRY(json::read_string(member->value)); break;
        default: break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return message;
}

template <class Json>
Result<ChatContext> read_chat(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct ChatContext", kChatFields));
    ChatContext chat;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: chat.history = OSTREL_TRY(json::read_string(member->value)); break;
        case 1:
            if (!member->value.is_array())
                return fail(json::mismatch(member->value, decode::kSequence));
            for (const auto& element : member->value)
                chat.messages.push_back(OSTREL_TRY(read_message(element)));
            break;
        case 2: chat.last_message = OSTREL_TRY(json::read_string(member->value)); break;
        case 3: chat.message_count = OSTREL_TRY(json::read_u64(member->value)); break;
        default: break;
        }
    }
    return chat;
}

template <class Json>
Result<MetaContext> read_meta(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct MetaContext", kMetaFields));
    MetaContext meta;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: meta.now = OSTREL_TRY(parse_datetime(OSTREL_TRY(json::read_string(member->value)))); break;
        case 1: meta.now_date = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: meta.now_time = OSTREL_TRY(json::read_string(member->value)); break;
        case 3: meta.language = OSTREL_TRY(json::read_string(member->value)); break;
        case 4: meta.provider = OSTREL_TRY(json::read_string(member->value)); break;
        case 5: meta.model = OSTREL_TRY(json::read_string(member->value)); break;
        case 6: meta.app_version = OSTREL_TRY(json::read_string(member->value)); break;
        default: break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    OSTREL_TRY_VOID(object.require(2));
    return meta;
}

template <class Json>
Result<ExecutionContext> read_context(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct ExecutionContext", kContextFields));
    ExecutionContext context;
    while (auto member = OSTREL_TRY(object.next())) {
        const Json& field = member->value;
        switch (member->index) {
        case 0: context.content = OSTREL_TRY(json::read_string(field)); break;
        case 1:
            if (!field.is_object())
                return fail(json::mismatch(field, decode::kMap));
            for (auto entry = field.begin(); entry != field.end(); ++entry)
                context.variables.insert_or_assign(entry.key(), nlohmann::ordered_json(entry.value()));
            break;
        case 2:
            if (!field.is_null())
                context.document = OSTREL_TRY(read_document(field));
            break;
        case 3:
            if (!field.is_null())
                context.chat = OSTREL_TRY(read_chat(field));
            break;
        case 4: context.meta = OSTREL_TRY(read_meta(field)); break;
        case 5: context.playbook_path = OSTREL_TRY(json::read_optional(&field, json::read_string<Json>)); break;
        default: break;
        }
    }
    if (value.is_array()) {
        OSTREL_TRY_VOID(object.require(2));
        OSTREL_TRY_VOID(object.require(3));
    }
    if (!object.seen(4))
        context.meta = current_meta_times();
    return context;
}

std::string format_local(const std::tm& local, const char* pattern)
{
    char buffer[32];
    auto length = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, length);
}

} // namespace

MetaContext current_meta_times()
{
    MetaContext meta;
    meta.now = now_utc();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(meta.now));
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
    std::map<std::string_view, const nlohmann::ordered_json*> members;
    for (auto entry = value.begin(); entry != value.end(); ++entry)
        members.emplace(entry.key(), &entry.value());
    auto out = nlohmann::ordered_json::object();
    for (const auto& [key, member] : members)
        out[std::string(key)] = sorted_json(*member);
    return out;
}

Result<nlohmann::ordered_json> build_template_data(const ExecutionContext& context)
{
    using Json = nlohmann::ordered_json;
    Json data = Json::object();
    // Keys go in ascending byte order: chat, content, document, meta, variables.
    if (context.chat) {
        Json messages = Json::array();
        for (const auto& message : context.chat->messages)
            messages.push_back(Json{{"content", message.content}, {"role", message.role}});
        data["chat"] = Json{{"history", context.chat->history},
                            {"last_message", context.chat->last_message},
                            {"message_count", context.chat->message_count},
                            {"messages", std::move(messages)}};
    }
    data["content"] = context.content;
    if (context.document) {
        const auto& document = *context.document;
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
    for (const auto& [name, value] : context.variables)
        variables[name] = sorted_json(value);
    data["variables"] = std::move(variables);
    return data;
}

} // namespace ostrel
