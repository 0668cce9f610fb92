/*
 * Checks how JSON text becomes provider records and how answers become JSON text, with refusals
 * compared word for word. The decoding tests pair each text with either a hand-built record or an
 * error message, and check_table sends the text through parse_record with the reader under test.
 * Expected records start from default-constructed ones, so a key left out of the text is checked
 * against the record's own default. The last two tests take other paths: one decodes JSON that is
 * already parsed, the other compares dumped text, where the order of keys counts. No state is
 * shared between tests.
 */
#include <gtest/gtest.h>

#include "providers/provider_decode.hpp"
#include "providers/provider_json.hpp"

namespace ostrel::providers {
namespace {

using nlohmann::ordered_json;

// A case of a table: the JSON text and either the record it reads as or the refusal text.
template <class T>
struct Case {
    const char* text;
    // The alternative held decides what is checked: a string means the text must be refused with
    // exactly that message, a T means it must be accepted and equal that record.
    std::variant<T, std::string> expected;
};

// Callers name T explicitly, since a braced list of cases gives the compiler nothing to deduce it
// from. The function returns void because the ASSERT macros leave by a plain return; a failed one
// ends this table, while the calling test goes on to its next table.
template <class T>
void check_table(Result<T> (*read)(const ordered_json&), const std::vector<Case<T>>& cases)
{
    for (const auto& c : cases) {
        // Passes the raw text and not a parsed tree, because a tree holds one value per key and a
        // repeated key could no longer be reported with its position.
        auto decoded = parse_record<T>(c.text, read);
        if (const auto* error = std::get_if<std::string>(&c.expected)) {
            // Has to stop here on an unexpected success, as the next line reads the error, which
            // exists only after a refusal.
            ASSERT_FALSE(decoded) << c.text;
            EXPECT_EQ(decoded.error().message(), *error) << c.text;
        } else {
            // The streamed message is evaluated only when the assertion fails, so error() is not
            // touched on a successful result.
            ASSERT_TRUE(decoded) << c.text << ": " << decoded.error().message();
            // Compares inside EXPECT_TRUE, so a record needs operator== but no printer; a mismatch
            // shows the JSON text, not the differing field.
            EXPECT_TRUE(*decoded == std::get<T>(c.expected)) << c.text;
        }
    }
}

// Takes the options first so that most rows can leave out the messages, which then stay empty; the
// record itself is initialised in the opposite order. Both arguments are taken by value, so a
// named expectation passed in is copied and stays usable.
CompletionRequest with_options(BaseLLMRequest options, std::vector<ChatMessage> messages = {})
{
    return CompletionRequest{std::move(messages), std::move(options)};
}

// Options that differ from the defaults in the workload kind alone, so a reader that also
// disturbed another option would fail the comparison.
BaseLLMRequest kind(WorkloadKind workload)
{
    BaseLLMRequest options;
    options.workload_kind = workload;
    return options;
}

TEST(ProviderDecode, CompletionRequest)
{
    // workload_kind is left untouched here: the matching text has no such key, so this also ties
    // the reader's fallback to the record's default.
    BaseLLMRequest page;
    page.system = "Be brief.";
    page.model = "claude";
    page.max_tokens = 100;
    // 0.5 has an exact binary form, so comparing the floats for equality is sound.
    page.temperature = 0.5f;
    // Stays at its defaults: an explicit null for model, max_tokens, system_blocks,
    // response_format or reasoning must read the same as a missing key.
    BaseLLMRequest nulls;
    BaseLLMRequest full;
    full.model_mode = "fast";
    // The second block's text carries an unknown key and no cache_control, so unknown keys are
    // dropped inside nested records too.
    full.system_blocks = std::vector<SystemBlock>{{"a", CacheControl{"ephemeral"}}, {"b", std::nullopt}};
    // The largest value a u32 holds; the table also tries 4294967296, one more, and expects a
    // refusal instead of a wrap to 0.
    full.max_tokens = 4'294'967'295u;
    // The text has the integer 1 here, which must be accepted for a floating point field.
    full.temperature = 1.0f;
    // An ordered tree with "z" ahead of "a", so the schema's keys are not sorted on the way in.
    full.response_format = ordered_json::parse(R"({"type":"json_schema","json_schema":{"schema":{"z":1,"a":2}}})");
    full.reasoning = "high";
    // Expected from two spellings: an object with named keys, and the array ["user","Hi"], where
    // position stands for the key and the attachments may be left off the end.
    const ChatMessage hi{"user", "Hi", {}};
    // Matches an attachment written as an array of six elements in field order, with null for each
    // absent value. Unlike a message, an attachment array may not be cut short: five elements are
    // refused.
    const ChatMessage pictured{"user", "See", {ChatAttachment{std::nullopt, "image/png", "iVBO", 2, std::nullopt, "a.png"}}};

    // The option keys lie beside "messages" in the text, though the record nests them. Duplicate
    // keys are reported at the closing quote of the second key: in
    // {"messages":[],"model":"a","model":"b"} the second "model" fills columns 28 to 34, hence
    // column 34. Messages and attachments may be arrays, but the request as a whole may not.
    check_table<CompletionRequest>(read_completion_request<ordered_json>, {
        // The page's form; a missing kind is BatchTransform; unknown keys are dropped.
        {R"({"messages":[{"role":"user","content":"Hi"}],"system":"Be brief.","model":"claude","max_tokens":100,"temperature":0.5,"client_protocol":2})",
         with_options(page, {hi})},
        {R"({"messages":[],"model":null,"max_tokens":null,"system_blocks":null,"response_format":null,"reasoning":null})",
         with_options(nulls)},
        {R"({"messages":[],"model_mode":"fast","system_blocks":[{"text":"a","cache_control":{"type":"ephemeral"}},{"text":"b","extra":1}],
             "max_tokens":4294967295,"temperature":1,"reasoning":"high",
             "response_format":{"type":"json_schema","json_schema":{"schema":{"z":1,"a":2}}}})",
         with_options(full)},
        {R"({"messages":[["user","Hi"],{"role":"user","content":"See","attachments":[[null,"image/png","iVBO",2,null,"a.png"]]}]})",
         with_options({}, {hi, pictured})},
        // workload_kind: the three texts, the object form with a null value, nothing else.
        {R"({"messages":[],"workload_kind":"ShortTurn"})", with_options(kind(WorkloadKind::ShortTurn))},
        {R"({"messages":[],"workload_kind":{"AgentTurn":null}})", with_options(kind(WorkloadKind::AgentTurn))},
        {R"({"messages":[],"workload_kind":null})", "invalid type: null, expected string or map"},
        {R"({"messages":[],"workload_kind":2})", "invalid type: integer `2`, expected string or map"},
        {R"({"messages":[],"workload_kind":"agentTurn"})",
         "unknown variant `agentTurn`, expected one of `ShortTurn`, `AgentTurn`, `BatchTransform`"},
        {R"({"messages":[],"workload_kind":{"Sprint":null}})",
         "unknown variant `Sprint`, expected one of `ShortTurn`, `AgentTurn`, `BatchTransform`"},
        {R"({"messages":[],"workload_kind":{"AgentTurn":1}})", "invalid type: integer `1`, expected unit variant"},
        {R"({"messages":[],"workload_kind":{}})", "invalid length 0, expected map with a single key"},
        {R"({"messages":[],"workload_kind":{"AgentTurn":null,"ShortTurn":null}})", "invalid length 2, expected map with a single key"},
        // Refusals of the fields.
        {R"({"system":"x"})", "missing field `messages`"},
        {R"({"messages":null})", "invalid type: null, expected a sequence"},
        {R"({"messages":[],"model":"a","model":"b"})", "duplicate field `model` at line 1 column 34"},
        {R"({"messages":[],"messages":[]})", "duplicate field `messages` at line 1 column 25"},
        {R"({"messages":[],"max_tokens":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"messages":[],"max_tokens":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"messages":[],"max_tokens":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"messages":[],"temperature":"warm"})", "invalid type: string \"warm\", expected f32"},
        {R"({"messages":[],"system_blocks":[{"cache_control":{"type":"ephemeral"}}]})", "missing field `text`"},
        {R"({"messages":[],"system_blocks":[{"text":"a","cache_control":{}}]})", "missing field `type`"},
        {R"({"messages":[{"role":"user"}]})", "missing field `content`"},
        {R"({"messages":[{"role":"user","content":"x","attachments":null}]})", "invalid type: null, expected a sequence"},
        {R"({"messages":[{"role":"user","content":"x","attachments":[[null,"image/png","d",1,2]]}]})",
         "invalid length 5, expected struct ChatAttachment with 6 elements"},
        {R"({"messages":[{"role":"user","content":"x","attachments":[{"media_type":"image/png","width":4294967296,"data":""}]}]})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"([[]])", "invalid type: sequence, expected struct CompletionRequest"},
        {R"("hello")", "invalid type: string \"hello\", expected struct CompletionRequest"},
    });
}

TEST(ProviderDecode, ChatRequestAndContentBlocks)
{
    LLMChatRequest request;
    request.current_turn_start = 1;
    // The blocks cover the optional parts both ways: a thinking block with and without a
    // signature, an image with and without its size, and a tool result with and without an image.
    // The second tool result's text omits is_error, which must read as false.
    request.messages = {
        {"user", {TextBlock{"Hi"}, ImageBlock{"image/png", "iVBO", 10, 20}}},
        {"assistant",
         {ThinkingBlock{"hmm", "sig"}, ThinkingBlock{"unsigned", std::nullopt}, RedactedThinkingBlock{"opaque"},
          ToolUseBlock{"t1", "read", ordered_json::parse(R"({"z":1,"a":[true]})")}}},
        {"user",
         {ToolResultBlock{"t1", "done", ToolResultImage{"image/jpeg", "/9j/", std::nullopt, std::nullopt}, true},
          ToolResultBlock{"t2", "plain", std::nullopt, false}}},
    };
    request.tools = {{"read", "Reads a file", ordered_json::parse(R"({"type":"object","properties":{"path":{"type":"string"}}})")}};
    // In the text this key sits at the top level next to "messages", not in a nested options
    // object.
    request.options.workload_kind = WorkloadKind::AgentTurn;
    // Left at its defaults, as null for tools and current_turn_start must equal a request that
    // never set them.
    LLMChatRequest bare;

    // A block's "type" picks the record to read, so it is required even where the other keys would
    // give the block away: {"text":"Hi"} is refused for the missing tag. After that, the chosen
    // block's own required fields are checked.
    check_table<LLMChatRequest>(read_llm_chat_request<ordered_json>, {
        {R"({"current_turn_start":1,"workload_kind":"AgentTurn","messages":[
              {"role":"user","content":[{"type":"text","text":"Hi"},{"type":"image","media_type":"image/png","data":"iVBO","width":10,"height":20}]},
              {"role":"assistant","content":[{"type":"thinking","thinking":"hmm","signature":"sig"},{"type":"thinking","thinking":"unsigned"},
                 {"type":"redacted_thinking","data":"opaque"},{"type":"tool_use","id":"t1","name":"read","input":{"z":1,"a":[true]}}]},
              {"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"done","image":{"media_type":"image/jpeg","data":"/9j/"},"is_error":true},
                 {"type":"tool_result","tool_use_id":"t2","content":"plain"}]}],
            "tools":[{"name":"read","description":"Reads a file","parameters":{"type":"object","properties":{"path":{"type":"string"}}}}]})",
         request},
        {R"({"messages":[],"tools":null,"current_turn_start":null})", bare},
        {R"({"tools":[]})", "missing field `messages`"},
        {R"({"messages":[],"current_turn_start":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"messages":[{"role":"user","content":[{"text":"Hi"}]}]})", "missing field `type`"},
        {R"({"messages":[{"role":"user","content":[{"type":"video"}]}]})",
         "unknown variant `video`, expected one of `text`, `tool_use`, `tool_result`, `thinking`, `redacted_thinking`, `image`"},
        {R"({"messages":[{"role":"user","content":[{"type":"tool_use","id":"t","input":{}}]}]})", "missing field `name`"},
        {R"({"messages":[{"role":"user","content":[{"type":"image","media_type":"image/png"}]}]})", "missing field `data`"},
        {R"({"messages":[{"role":"user","content":["text"]}]})",
         "invalid type: string \"text\", expected internally tagged enum ContentBlock"},
        {R"({"messages":[],"tools":[{"name":"x","description":"y"}]})", "missing field `parameters`"},
        {R"([])", "invalid type: sequence, expected struct LLMChatRequest"},
    });
}

TEST(ProviderDecode, ProviderTypeEmbeddingsAndAnswers)
{
    // Names match by exact case, and null gets no fallback to a default.
    check_table<ProviderType>(read_provider_type<ordered_json>, {
        {R"("Local")", ProviderType::Local},
        {R"("Cloud")", ProviderType::Cloud},
        {R"("cloud")", "unknown variant `cloud`, expected `Local` or `Cloud`"},
        {R"(null)", "invalid type: null, expected a string"},
    });
    // This request may be written as an array, unlike the two chat requests above. The array needs
    // both elements, so a missing model must be spelled null: [["a"],null] is read, [["a"]] is
    // refused for length 1, while the object form may simply omit the key.
    check_table<EmbeddingRequest>(read_embedding_request<ordered_json>, {
        {R"({"input":["a","b"]})", EmbeddingRequest{{"a", "b"}, std::nullopt}},
        {R"({"input":[],"model":"m"})", EmbeddingRequest{{}, "m"}},
        {R"([["a"],null])", EmbeddingRequest{{"a"}, std::nullopt}},
        {R"([["a"],"m"])", EmbeddingRequest{{"a"}, "m"}},
        {R"([["a"]])", "invalid length 1, expected struct EmbeddingRequest with 2 elements"},
        {R"({"model":"m"})", "missing field `input`"},
        {R"({"input":[1]})", "invalid type: integer `1`, expected a string"},
    });
    // The two cache counts are optional, and null equals a missing key; the input and output
    // counts are required.
    check_table<Usage>(read_usage<ordered_json>, {
        {R"({"input_tokens":1,"output_tokens":2})", Usage{1, 2, std::nullopt, std::nullopt}},
        {R"({"input_tokens":1,"output_tokens":2,"cache_creation_input_tokens":3,"cache_read_input_tokens":null})", Usage{1, 2, 3, std::nullopt}},
        {R"({"input_tokens":1})", "missing field `output_tokens`"},
    });
    // A null usage and a missing stop_reason both read as no value, whereas content and model must
    // be present.
    check_table<CompletionResponse>(read_completion_response<ordered_json>, {
        {R"({"content":"x","model":"m","usage":null})", CompletionResponse{"x", "m", std::nullopt, std::nullopt}},
        {R"({"content":"x","model":"m","stop_reason":"end_turn","usage":{"input_tokens":1,"output_tokens":2}})",
         CompletionResponse{"x", "m", "end_turn", Usage{1, 2, std::nullopt, std::nullopt}}},
        {R"({"content":"x"})", "missing field `model`"},
    });
    check_table<LLMChatResponse>(read_llm_chat_response<ordered_json>, {
        {R"({"content":[{"type":"text","text":"a"}],"model":"m","stop_reason":"tool_use"})",
         LLMChatResponse{{TextBlock{"a"}}, "m", "tool_use", std::nullopt}},
    });
}

// A command reads its arguments through these overloads (the dispatcher hands ordered JSON).
TEST(ProviderDecode, CommandArgumentsReadTheSameRecords)
{
    auto arguments = nlohmann::ordered_json::parse(R"({"provider":"Cloud","request":{"workload_kind":"ShortTurn","messages":[{"role":"user","content":"Hi"}]}})");
    // The type_identity argument carries no data; it selects the overload, since C++ cannot
    // overload on the return type alone.
    auto provider = decode_json(arguments["provider"], std::type_identity<ProviderType>{});
    auto request = decode_json(arguments["request"], std::type_identity<CompletionRequest>{});
    // Both results must hold a value before the lines below dereference them.
    ASSERT_TRUE(provider && request);
    EXPECT_EQ(*provider, ProviderType::Cloud);
    EXPECT_EQ(request->options.workload_kind, WorkloadKind::ShortTurn);
    EXPECT_EQ(request->messages.at(0).content, "Hi");
    // The wire name is the spelling the reader accepts; the display name is lower case and would
    // not be read back, as the "cloud" refusal in the provider table shows.
    EXPECT_EQ(wire_name(ProviderType::Cloud), "Cloud");
    EXPECT_EQ(display_name(ProviderType::Local), "local");
}

// Compares dumped strings and not trees, so a change in key order or in which keys are written
// shows up.
TEST(ProviderJson, AnswersKeepTheirKeyOrder)
{
    // The two absent values are treated differently: usage is written as null, while stop_reason
    // is left out altogether.
    EXPECT_EQ(completion_response_json({"Hello", "claude", std::nullopt, std::nullopt}).dump(),
              R"({"content":"Hello","model":"claude","usage":null})");
    // A stop_reason that is present comes after usage. Within usage, a count of 0 is still
    // written, and the absent cache counts are omitted instead of becoming null.
    EXPECT_EQ(completion_response_json({"Hello", "claude", "max_tokens", Usage{12, 0, std::nullopt, std::nullopt}}).dump(),
              R"({"content":"Hello","model":"claude","usage":{"input_tokens":12,"output_tokens":0},"stop_reason":"max_tokens"})");
    EXPECT_EQ(usage_json({1, 2, 3, 4}).dump(),
              R"({"input_tokens":1,"output_tokens":2,"cache_creation_input_tokens":3,"cache_read_input_tokens":4})");
    // 0.5 and 1.0 convert exactly from float, so the dump shows no stray digits; a value such as
    // 0.1f could print differently once widened to double.
    EXPECT_EQ(embed_result_json({{{0.5f, 1.0f}}, "embedder"}).dump(), R"({"embeddings":[[0.5,1.0]],"model":"embedder"})");
}

} // namespace
} // namespace ostrel::providers
