// The records the page sends with a chat message and the records of model messages and recipe
// contexts: one table of JSON texts, each read by its record's reader, giving the record (shown
// as JSON) or the refusal text; and the arguments of the document chat refused through the
// dispatcher with the sentence that names the key and the command.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "chat_context/user_context.hpp"
#include "chat_tools/annotation_input.hpp"
#include "ostrels/execution_context.hpp"
#include "providers/provider_decode.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"
#include "util/json/json_parse.hpp"
#include "util/time_format.hpp"

namespace ostrel::chat_context {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json optional_json(const std::optional<T>& value)
{
    // Both branches are spelled as Json because the conditional operator needs one common type; a
    // bare value and nullptr would not give one.
    return value ? Json(*value) : Json(nullptr);
}

Json selection_json(const std::optional<SelectionContext>& s)
{
    // The nullptr turns into a JSON null, so an absent selection still shows up in the compared
    // text.
    if (!s)
        return nullptr;
    return Json{{"text", s->text}, {"start_offset", s->start_offset}, {"end_offset", s->end_offset}, {"is_collapsed", s->is_collapsed}};
}

// Every field of the record, absent values as null: what the table compares.
Json context_json(const UserContext& c)
{
    // Json is the ordered kind here, so keys are dumped in the order they are set. The expected
    // texts in the table follow this order, and moving a line changes each expected context.
    Json out;
    out["selection"] = selection_json(c.selection);
    // A viewport that is present without a section shows section_display as null, which keeps it
    // distinct from an absent viewport, shown as null as a whole.
    out["viewport"] = c.viewport ? Json{{"scroll_percentage", c.viewport->scroll_percentage},
                                        {"section_display", optional_json(c.viewport->section_display)}}
                                 : Json(nullptr);
    out["focus"] = c.focus ? Json{{"cursor_offset", c.focus->cursor_offset}, {"line_preview", c.focus->line_preview}}
                           : Json(nullptr);
    if (c.active_markers) {
        const auto& m = *c.active_markers;
        // Each part has its own null, so a digest that was sent but is empty looks different from
        // one that was not sent: an input of [] shows both parts as null inside an object.
        out["active_markers"] = Json{
            {"assessments", m.assessments ? Json{{"red", m.assessments->red}, {"yellow", m.assessments->yellow},
                                                 {"green", m.assessments->green}, {"red_comments", m.assessments->red_comments}}
                                          : Json(nullptr)},
            {"annotations", m.annotations ? Json{{"count", m.annotations->count}, {"colors", m.annotations->colors}} : Json(nullptr)}};
    } else {
        out["active_markers"] = nullptr;
    }
    out["pending_plan"] = c.pending_plan ? Json{{"title", c.pending_plan->title},
                                                {"completed_steps", c.pending_plan->completed_steps},
                                                {"total_steps", c.pending_plan->total_steps}}
                                         : Json(nullptr);
    // The one field here that is not optional: when the page leaves it out it shows as an empty
    // string, not as null.
    out["captured_at"] = c.captured_at;
    return out;
}

Json attachment_meta_json(const AttachmentMetaIn& a)
{
    // Only the fields of the record appear, so a key the reader ignores, such as byteSize, cannot
    // slip into the expected text.
    return Json{{"id", a.id}, {"mime", a.mime}, {"width", optional_json(a.width)}, {"height", optional_json(a.height)},
                {"name", optional_json(a.name)}};
}

Json message_json(const providers::ChatMessage& m)
{
    // Started as an explicit array, because a default Json is null and a message without
    // attachments would then show null instead of [].
    Json attachments = Json::array();
    for (const auto& a : m.attachments)
        attachments.push_back(Json{{"id", optional_json(a.id)}, {"media_type", a.media_type}, {"data", a.data},
                                   {"width", optional_json(a.width)}, {"height", optional_json(a.height)},
                                   {"name", optional_json(a.name)}});
    return Json{{"role", m.role}, {"content", m.content}, {"attachments", attachments}};
}

// A record read from JSON text, shown as JSON text, or the refusal text.
using ReadAs = std::function<std::string(const Json&)>;

// Joins a function that reads JSON into a Result with one that shows the record as JSON. The
// readers return different record types; hiding them behind the single ReadAs signature is what
// lets them share one table.
template <class Read, class Show>
ReadAs reader(Read read, Show show)
{
    // Both functions are captured by value, since the returned closure lives on long after the
    // parameters of this call are gone.
    return [read, show](const Json& value) {
        auto record = read(value);
        // The prefix keeps the two outcomes apart in one string: a record dumps as JSON, while a
        // refusal starts with "refused: " and goes on with the reader's own message.
        return record ? show(*record).dump() : "refused: " + record.error().message();
    };
}

const ReadAs kUserContext = reader(deserialize_user_context, context_json);
const ReadAs kAttachmentMeta = reader(deserialize_attachment_meta, attachment_meta_json);
// Reads a list through the reader for single messages. The return type is written out because the
// lambda returns both a failure and a vector, from which it could not be deduced.
const ReadAs kChatMessages = reader(
    [](const Json& value) -> Result<std::vector<providers::ChatMessage>> {
        if (!value.is_array())
            return fail("not a list");
        std::vector<providers::ChatMessage> messages;
        // The first element that is refused ends the reading with its own message, so the caller
        // gets either the whole list or no list at all.
        for (const auto& element : value)
            messages.push_back(OSTREL_TRY(providers::read_chat_message(element)));
        return messages;
    },
    [](const std::vector<providers::ChatMessage>& messages) {
        Json out = Json::array();
        for (const auto& m : messages)
            out.push_back(message_json(m));
        return out;
    });
// The input is copied into the plain nlohmann::json type, whose objects sort their keys, so the
// order in which from and to were written is lost before the range is read.
const ReadAs kCharRange = reader([](const Json& value) { return chat_tools::deserialize_char_range(nlohmann::json(value)); },
                                 [](const chat_tools::CharRange& r) { return Json{{"from", r.from}, {"to", r.to}}; });
// The chat and meta parts are read inside the recipe run context that carries them.
const ReadAs kChatContext = reader(
    [](const Json& value) { return deserialize_execution_context(Json{{"content", ""}, {"chat", value}}); },
    [](const ExecutionContext& context) {
        // The chat part is optional in the run context and is used here without a check. That
        // holds because the reading lambda above puts a chat key into each context it builds.
        Json messages = Json::array();
        for (const auto& m : context.chat->messages)
            messages.push_back(Json{{"role", m.role}, {"content", m.content}});
        return Json{{"history", context.chat->history}, {"messages", messages},
                    {"last_message", context.chat->last_message}, {"message_count", context.chat->message_count}};
    });
// Wrapped in the same way as the chat part, with an empty content beside it, so a refusal in the
// table comes from the part under test and not from the wrapper.
const ReadAs kMetaContext = reader(
    [](const Json& value) { return deserialize_execution_context(Json{{"content", ""}, {"meta", value}}); },
    [](const ExecutionContext& context) {
        const auto& m = context.meta;
        // The time is written in UTC with a Z, so 10:00:00 at offset +01:00 shows as 09:00:00Z.
        // now_date and now_time are plain texts and stay as they were sent, which is why the same
        // row still shows 10:00:00 for now_time.
        return Json{{"now", format_rfc3339(m.now, UtcSuffix::Z)}, {"now_date", m.now_date}, {"now_time", m.now_time},
                    {"language", m.language}, {"provider", m.provider}, {"model", m.model}, {"app_version", m.app_version}};
    });

// What a context with nothing in it looks like, shared by the rows that must all give this result
// from different inputs.
constexpr std::string_view kEmptyContext =
    R"({"selection":null,"viewport":null,"focus":null,"active_markers":null,"pending_plan":null,"captured_at":""})";

TEST(ChatContextRecords, EachJsonFormReadsToItsRecordOrItsRefusal)
{
    // One row: which reader to use, the text to read, and the exact string wanted, be it a record
    // or a refusal.
    struct Case {
        // A pointer to one of the namespace-level readers above, which exist for the whole run, so
        // the rows need no copies of the function objects.
        const ReadAs* read;
        std::string json;
        std::string expected;
    };
    // A std::string copy, because the rows hold std::string and a string_view does not convert to
    // one implicitly.
    const std::string empty(kEmptyContext);
    // In the long array row, 42.7 comes back as 42.70000076293945: it is narrowed to a 32-bit
    // float and then written with the digits of a double. The markers [3,2,1] give red, yellow and
    // green and leave the comments empty, and [2] gives a count without colours. For widths,
    // 4294967295 is the largest 32-bit value and passes, while one more is refused. Length
    // messages name the full number of elements when an array is too short, and say "fewer
    // elements" when it is too long.
    const Case cases[] = {
        // UserContext: object form, every key optional; null is absent except for captured_at.
        {&kUserContext, R"({"selection":null,"focus":null})", empty},
        {&kUserContext, R"({})", empty},
        {&kUserContext, R"({"captured_at":null})", "refused: invalid type: null, expected a string"},
        {&kUserContext, R"({"captured_at":"2026-01-01T00:00:00Z","unknown":[1,2]})",
         R"({"selection":null,"viewport":null,"focus":null,"active_markers":null,"pending_plan":null,"captured_at":"2026-01-01T00:00:00Z"})"},
        // Array form: the first three held in place, the last three may be left off.
        {&kUserContext, R"([null,null,null])", empty},
        {&kUserContext, R"([null,null])", "refused: invalid length 2, expected struct UserContext with 6 elements"},
        {&kUserContext, R"([null,null,null,null,null,"t",7])", "refused: invalid length 7, expected fewer elements in array"},
        {&kUserContext, R"([["abc",1,4,false],[42.7],[9,"line"],[[3,2,1],[2]],["Plan",1,3],"t"])",
         R"({"selection":{"text":"abc","start_offset":1,"end_offset":4,"is_collapsed":false},"viewport":{"scroll_percentage":42.70000076293945,"section_display":null},"focus":{"cursor_offset":9,"line_preview":"line"},"active_markers":{"assessments":{"red":3,"yellow":2,"green":1,"red_comments":[]},"annotations":{"count":2,"colors":[]}},"pending_plan":{"title":"Plan","completed_steps":1,"total_steps":3},"captured_at":"t"})"},
        {&kUserContext, R"("ctx")", R"(refused: invalid type: string "ctx", expected struct UserContext)"},
        {&kUserContext, R"(null)", "refused: invalid type: null, expected struct UserContext"},
        // SelectionContext: all four fields, exactly four elements.
        {&kUserContext, R"({"selection":{"text":"a","start_offset":0,"end_offset":1}})", "refused: missing field `is_collapsed`"},
        {&kUserContext, R"({"selection":{"text":"a","start_offset":0,"end_offset":1,"is_collapsed":true,"truncated":true}})",
         R"({"selection":{"text":"a","start_offset":0,"end_offset":1,"is_collapsed":true},"viewport":null,"focus":null,"active_markers":null,"pending_plan":null,"captured_at":""})"},
        {&kUserContext, R"({"selection":["a",0,1]})", "refused: invalid length 3, expected struct SelectionContext with 4 elements"},
        {&kUserContext, R"({"selection":{"text":"a","start_offset":0,"end_offset":1,"is_collapsed":"no"}})",
         R"(refused: invalid type: string "no", expected a boolean)"},
        // ViewportContext: any number, narrowed; a text is refused.
        {&kUserContext, R"({"viewport":{"scroll_percentage":"42"}})", R"(refused: invalid type: string "42", expected f32)"},
        {&kUserContext, R"({"viewport":{"section_display":"Intro"}})", "refused: missing field `scroll_percentage`"},
        {&kUserContext, R"({"viewport":[]})", "refused: invalid length 0, expected struct ViewportContext with 2 elements"},
        // FocusContext: offsets are whole numbers from 0.
        {&kUserContext, R"({"focus":{"cursor_offset":-1,"line_preview":""}})", "refused: invalid value: integer `-1`, expected u64"},
        {&kUserContext, R"({"focus":{"cursor_offset":1.5,"line_preview":""}})", "refused: invalid type: floating point `1.5`, expected u64"},
        {&kUserContext, R"({"focus":[3]})", "refused: invalid length 1, expected struct FocusContext with 2 elements"},
        // MarkersDigest and its parts: lists left out are empty, null lists refused.
        {&kUserContext, R"({"active_markers":[]})",
         R"({"selection":null,"viewport":null,"focus":null,"active_markers":{"assessments":null,"annotations":null},"pending_plan":null,"captured_at":""})"},
        {&kUserContext, R"({"active_markers":{"assessments":{"red":1,"yellow":0,"green":0,"red_comments":null}}})",
         "refused: invalid type: null, expected a sequence"},
        {&kUserContext, R"({"active_markers":{"annotations":{"count":1,"colors":null}}})", "refused: invalid type: null, expected a sequence"},
        {&kUserContext, R"({"active_markers":{"annotations":{"colors":["red"]}}})", "refused: missing field `count`"},
        {&kUserContext, R"({"active_markers":{"assessments":[1,2]}})",
         "refused: invalid length 2, expected struct AssessmentsDigest with 4 elements"},
        {&kUserContext, R"({"active_markers":[null,null,null]})", "refused: invalid length 3, expected fewer elements in array"},
        // PendingPlanDigest: exactly three.
        {&kUserContext, R"({"pending_plan":["Plan",1]})", "refused: invalid length 2, expected struct PendingPlanDigest with 3 elements"},
        {&kUserContext, R"({"pending_plan":{"title":"Plan","completed_steps":1}})", "refused: missing field `total_steps`"},
        // AttachmentMetaIn: 2 to 5 elements; byteSize ignored; widths within 32 bits.
        {&kAttachmentMeta, R"({"id":"a1","mime":"image/png","byteSize":12,"width":null})",
         R"({"id":"a1","mime":"image/png","width":null,"height":null,"name":null})"},
        {&kAttachmentMeta, R"(["a1","image/png",4294967295,1,"n.png"])",
         R"({"id":"a1","mime":"image/png","width":4294967295,"height":1,"name":"n.png"})"},
        {&kAttachmentMeta, R"({"id":"a1","mime":"image/png","width":4294967296})",
         "refused: invalid value: integer `4294967296`, expected u32"},
        {&kAttachmentMeta, R"(["a1"])", "refused: invalid length 1, expected struct AttachmentMetaIn with 5 elements"},
        {&kAttachmentMeta, R"({"mime":"image/png"})", "refused: missing field `id`"},
        // ChatMessage and ChatAttachment of a model request.
        {&kChatMessages, R"([{"role":"user","content":"hi"}])", R"([{"role":"user","content":"hi","attachments":[]}])"},
        {&kChatMessages, R"([["assistant","ok"]])", R"([{"role":"assistant","content":"ok","attachments":[]}])"},
        {&kChatMessages, R"([{"role":"user","content":"hi","attachments":null}])", "refused: invalid type: null, expected a sequence"},
        {&kChatMessages, R"([{"role":"user"}])", "refused: missing field `content`"},
        {&kChatMessages, R"([["user","x",[[null,"image/png","QUJD",null,null]]]])",
         "refused: invalid length 5, expected struct ChatAttachment with 6 elements"},
        {&kChatMessages, R"([["user","x",[[null,"image/png","QUJD",2,3,null]]]])",
         R"([{"role":"user","content":"x","attachments":[{"id":null,"media_type":"image/png","data":"QUJD","width":2,"height":3,"name":null}]}])"},
        // CharRange of the annotate tool input.
        {&kCharRange, R"({"from":2,"to":5})", R"({"from":2,"to":5})"},
        {&kCharRange, R"({"from":2})", "refused: missing field `to`"},
        // ChatContext: every field has a default.
        {&kChatContext, R"({})", R"({"history":"","messages":[],"last_message":"","message_count":0})"},
        {&kChatContext, R"([])", R"({"history":"","messages":[],"last_message":"","message_count":0})"},
        {&kChatContext, R"(["h",[["user","q"]],"q",1])",
         R"({"history":"h","messages":[{"role":"user","content":"q"}],"last_message":"q","message_count":1})"},
        {&kChatContext, R"({"messages":[["user"]]})", "refused: invalid length 1, expected struct ChatMessage with 2 elements"},
        {&kChatContext, R"(["h",[],"q",1,5])", "refused: invalid length 5, expected fewer elements in array"},
        // MetaContext: `now` from RFC 3339 with its offset, kept in UTC.
        {&kMetaContext, R"({"now":"2026-03-01T10:00:00+01:00","now_date":"2026-03-01","now_time":"10:00:00"})",
         R"({"now":"2026-03-01T09:00:00Z","now_date":"2026-03-01","now_time":"10:00:00","language":"","provider":"","model":"","app_version":""})"},
        {&kMetaContext, R"(["2026-03-01T10:00:00Z","d","t","pl","Cloud","m","1.6.1"])",
         R"({"now":"2026-03-01T10:00:00Z","now_date":"d","now_time":"t","language":"pl","provider":"Cloud","model":"m","app_version":"1.6.1"})"},
        {&kMetaContext, R"({"now":"yesterday","now_date":"d","now_time":"t"})", "refused: input contains invalid characters"},
        {&kMetaContext, R"(["2026-03-01T10:00:00Z","d"])", "refused: invalid length 2, expected struct MetaContext with 7 elements"},
    };
    for (const auto& test_case : cases) {
        // The ordered parser keeps the keys as written in the row. A row that is not valid JSON is
        // a mistake in the table, not a refusal by a record, so it ends the test.
        auto value = json::parse_strict_ordered(test_case.json);
        ASSERT_TRUE(value) << test_case.json;
        // One comparison serves both outcomes, since the reader returns either the dumped record
        // or the refusal as a string. The input is printed on failure to tell which row it was.
        EXPECT_EQ((*test_case.read)(*value), test_case.expected) << test_case.json;
    }
}

// The document chat's command decodes its page arguments with these records before anything
// else; a handler that only decodes them shows what the dispatcher does with each argument.
class ChatArgumentsTest : public ::testing::Test {
protected:
    // Runs after the members are constructed, so the temporary home already exists when its path
    // is used.
    ChatArgumentsTest()
    {
        AppPaths paths;
        // Points the app's data at the temporary home; the other paths keep their defaults.
        paths.data_dir = home.path();
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{},
                                    std::filesystem::current_path());
        CommandHandlers handlers;
        // Stands in for the real command under the same name, because the refusals checked below
        // quote that name. It asks for its arguments in the order userContext, attachments and
        // answers with what it decoded, so the tests can look at the records.
        handlers.bind("chat_document_with_tools", [](CommandCall& call) -> Result<Json> {
            // An absent or null argument gives an empty optional. One that cannot be decoded
            // leaves the handler here, with the refusal as the command's answer.
            auto context = OSTREL_TRY(call.optional_arg<UserContext>("userContext"));
            auto attachments = OSTREL_TRY(call.optional_arg<std::vector<AttachmentMetaIn>>("attachments"));
            Json answer;
            answer["userContext"] = context ? context_json(*context) : Json(nullptr);
            // Set to an empty array first, so the key is present as [] even when no attachment
            // came.
            answer["attachments"] = Json::array();
            // Missing attachments are treated as an empty list, so the loop needs no case of its
            // own for them.
            for (const auto& attachment : attachments.value_or(std::vector<AttachmentMetaIn>{}))
                answer["attachments"].push_back(attachment_meta_json(attachment));
            return answer;
        });
        // The dispatcher is given the app by reference and takes over the handlers, so the app has
        // to be built before it and outlive it.
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // dispatcher goes before the app it was given, and the folder goes after the app that has its
    // data there.
    testing::TempDir home;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(ChatArgumentsTest, UndecodableArgumentsAreRefusedWithTheKeyAndTheCommand)
{
    using nlohmann::json;
    // Arguments the page sends with each chat message. The handler above does not ask for them, so
    // they must pass without being refused, and each case below starts from them.
    const json base = {{"provider", "Cloud"}, {"documentId", "d"}, {"message", "hi"}};

    auto without = testing::dispatch_and_wait(*dispatcher, "chat_document_with_tools", base);
    ASSERT_TRUE(without.ok) << without.refusal();
    // Both keys are there even though neither argument was sent. The answer is taken in its sorted
    // form to compare with a plain json value, whose keys are sorted too.
    EXPECT_EQ(without.sorted(), (json{{"attachments", json::array()}, {"userContext", nullptr}}));

    // An explicit null has to be accepted just like a missing key, though both records refuse null
    // when they are read directly.
    json with_null = base;
    with_null["userContext"] = nullptr;
    with_null["attachments"] = nullptr;
    EXPECT_TRUE(testing::dispatch_and_wait(*dispatcher, "chat_document_with_tools", with_null).ok);

    json good = base;
    // Only the focus is given; the other parts of the context are optional and may be missing.
    good["userContext"] = {{"focus", {{"cursor_offset", 3}, {"line_preview", "x"}}}};
    // The byteSize key has no field in the record and must be ignored, not refused.
    good["attachments"] = json::array({{{"id", "a"}, {"mime", "image/png"}, {"byteSize", 4}}});
    auto decoded = testing::dispatch_and_wait(*dispatcher, "chat_document_with_tools", good);
    // The checks below look into the decoded value, which is of use only when the call succeeded.
    ASSERT_TRUE(decoded.ok) << decoded.refusal();
    EXPECT_EQ(decoded.value["userContext"]["focus"], (json{{"cursor_offset", 3}, {"line_preview", "x"}}));
    EXPECT_EQ(decoded.value["attachments"][0]["id"], "a");

    // One bad argument: the key it is sent under, its value, and the complete sentence the page
    // should get back.
    struct Case {
        std::string key;
        json value;
        std::string refusal;
    };
    // Each sentence is a fixed opening with the key and the command, followed by the message of
    // the record's reader. A fault inside an attachment, such as the height of -2, is reported
    // under the key of the whole list, without the position of the element.
    const Case cases[] = {
        {"userContext", json{{"captured_at", nullptr}},
         "invalid args `userContext` for command `chat_document_with_tools`: invalid type: null, expected a string"},
        {"userContext", json::array({nullptr, nullptr}),
         "invalid args `userContext` for command `chat_document_with_tools`: invalid length 2, expected struct "
         "UserContext with 6 elements"},
        {"attachments", json{{"id", "a"}},
         "invalid args `attachments` for command `chat_document_with_tools`: invalid type: map, expected a sequence"},
        {"attachments", json::array({{{"id", "a"}, {"mime", "image/png"}, {"height", -2}}}),
         "invalid args `attachments` for command `chat_document_with_tools`: invalid value: integer `-2`, expected u32"},
    };
    for (const auto& test_case : cases) {
        // A fresh copy for each case, so that the bad value of one row does not stay in the
        // arguments of the next and cause its refusal.
        json args = base;
        args[test_case.key] = test_case.value;
        auto answer = testing::dispatch_and_wait(*dispatcher, "chat_document_with_tools", args);
        EXPECT_FALSE(answer.ok) << test_case.value.dump();
        // The whole text is compared, not a part of it, so a change in either the opening or the
        // reader's message is noticed.
        EXPECT_EQ(answer.refusal(), test_case.refusal) << test_case.value.dump();
    }
}

} // namespace
} // namespace ostrel::chat_context
