// The curated catalogue: the decoder as a table of small YAML texts, the built-in text decoding to
// its content, the lookups, and the stop on a defective text.

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "models/curated_catalogue.hpp"
#include "models/hub_host.hpp"

namespace ostrel::models {
namespace {

// One catalogue text with a single model: the eight required keys and one quant with its three,
// each `changes` entry replacing a key's value text (an empty text leaves the key out), then
// `extra` lines appended to the model.
std::string one_model(const std::map<std::string, std::string>& changes = {}, const std::string& extra = "")
{
    const std::pair<std::string, std::string> keys[] = {
        {"id", "a"},         {"display_name", "A"}, {"role", "chat"},        {"repo", "o/r"},
        {"purpose", "p"},    {"license", "mit"},    {"context_length", "1"},
        {"quants", "\n      - quant: Q\n        file: f\n        size_bytes: 1"},
    };
    std::string text = "models:\n  -";
    bool first = true;
    for (const auto& [key, value] : keys) {
        auto changed = changes.find(key);
        if (changed != changes.end() && changed->second == "-")
            continue;
        const std::string& written = changed == changes.end() ? value : changed->second;
        text += (first ? " " : "    ") + key + ":" + (written.empty() || written[0] == '\n' ? "" : " ") + written + "\n";
        first = false;
    }
    return text + extra;
}

CuratedModel decoded_model(const std::string& text)
{
    auto catalogue = parse_curated_catalogue(text);
    EXPECT_TRUE(catalogue) << catalogue.error().message() << "\n" << text;
    if (!catalogue || catalogue->models.size() != 1)
        return {};
    return catalogue->models.front();
}

std::string error_of(const std::string& text)
{
    auto catalogue = parse_curated_catalogue(text);
    return catalogue ? "decoded" : catalogue.error().message();
}

TEST(CuratedCatalogueDecoding, AnEntryWithOnlyItsRequiredKeysTakesTheDefaults)
{
    CuratedModel model = decoded_model(one_model());
    EXPECT_EQ(model.id, "a");
    EXPECT_EQ(model.revision, "main");
    EXPECT_TRUE(model.supports_tools);
    EXPECT_FALSE(model.supports_thinking);
    EXPECT_FALSE(model.is_default);
    EXPECT_EQ(model.license_url, std::nullopt);
    EXPECT_EQ(model.param_billions, std::nullopt);
    EXPECT_EQ(model.output_capabilities, std::nullopt);
    EXPECT_EQ(model.playbook_check, std::nullopt);
    EXPECT_EQ(model.polish_rating, std::nullopt);
    EXPECT_EQ(model.quants, (std::vector<CuratedQuant>{{"Q", "f", 1, false}}));
}

TEST(CuratedCatalogueDecoding, ValueRules)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const CuratedModel&)> check;
    };
    const Case cases[] = {
        {"empty revision is the empty text", one_model({}, "    revision:\n"), [](auto& m) { EXPECT_EQ(m.revision, ""); }},
        {"empty capability list differs from none", one_model({}, "    output_capabilities: []\n"),
         [](auto& m) { EXPECT_EQ(m.output_capabilities, std::vector<OutputType>{}); }},
        {"null capabilities are none", one_model({}, "    output_capabilities: ~\n"),
         [](auto& m) { EXPECT_EQ(m.output_capabilities, std::nullopt); }},
        {"capabilities by name", one_model({}, "    output_capabilities: [json, playbook_verdicts]\n"),
         [](auto& m) { EXPECT_EQ(m.output_capabilities, (std::vector{OutputType::Json, OutputType::PlaybookVerdicts})); }},
        {"quants with nothing after the key", one_model({{"quants", ""}}), [](auto& m) { EXPECT_TRUE(m.quants.empty()); }},
        {"role quoted", one_model({{"role", "\"embedding\""}}), [](auto& m) { EXPECT_EQ(m.role, ModelRole::Embedding); }},
        {"tool schema tilde is none", one_model({}, "    tool_schema: ~\n"), [](auto& m) { EXPECT_EQ(m.tool_schema, std::nullopt); }},
        {"tool schema simplified", one_model({}, "    tool_schema: simplified\n"),
         [](auto& m) { EXPECT_EQ(m.tool_schema, ToolSchemaVariant::Simplified); }},
        {"largest u32 and u8", one_model({{"context_length", "4294967295"}}, "    polish_rating: 255\n"),
         [](auto& m) {
             EXPECT_EQ(m.context_length, 4294967295u);
             EXPECT_EQ(m.polish_rating, 255);
         }},
        {"floats with and without a fraction", one_model({}, "    param_billions: 9\n    active_param_billions: 0.137\n"),
         [](auto& m) {
             EXPECT_EQ(m.param_billions, 9.0f);
             EXPECT_EQ(m.active_param_billions, 0.137f);
         }},
        {"booleans in three spellings", one_model({}, "    supports_tools: FALSE\n    is_default: True\n"),
         [](auto& m) {
             EXPECT_FALSE(m.supports_tools);
             EXPECT_TRUE(m.is_default);
         }},
        {"unknown keys of any shape are skipped", one_model({}, "    Role: x\n    extra: {a: [1, {b: c}]}\n    more: [1]\n"),
         [](auto& m) { EXPECT_EQ(m.role, ModelRole::Chat); }},
        {"the prefixes keep their trailing space", one_model({}, "    query_prefix: \"search_query: \"\n"),
         [](auto& m) { EXPECT_EQ(m.query_prefix, "search_query: "); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.check(decoded_model(test.text));
    }
}

TEST(CuratedCatalogueDecoding, Refusals)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        // Records.
        {one_model({{"quants", "-"}}), "models[0]: missing field `quants`"},
        {one_model({{"repo", "-"}, {"quants", "-"}}), "models[0]: missing field `repo`"},
        {one_model({{"context_length", "-"}, {"quants", "-"}}), "models[0]: missing field `context_length`"},
        {one_model({{"role", "-"}}, "    Role: chat\n"), "models[0]: missing field `role`"},
        {one_model({}, "    id: a\n"), "models[0]: duplicate field `id` at line 13 column 5"},
        {"models:\n  -\n", "models[0]: missing field `id`"},
        {"models:\n  - ~\n", "models[0]: invalid type: unit value, expected struct CuratedModel"},
        {one_model({{"quants", "\n      -"}}), "models[0].quants[0]: missing field `quant`"},
        {one_model({{"quants", "\n      - quant: Q\n        file: f"}}), "missing field `size_bytes`"},
        // Values.
        {one_model({{"role", "Chat"}}), "models[0].role: unknown variant `Chat`, expected `chat` or `embedding`"},
        {one_model({{"role", ""}}), "unknown variant ``, expected `chat` or `embedding`"},
        {one_model({{"role", "~"}}), "unknown variant `~`, expected `chat` or `embedding`"},
        {one_model({{"context_length", "4294967296"}}), "invalid value: integer `4294967296`, expected u32"},
        {one_model({{"context_length", "\"5\""}}), "invalid type: string \"5\", expected u32"},
        {one_model({{"context_length", "-1"}}), "expected u32"},
        {one_model({{"context_length", "1.5"}}), "invalid type: floating point `1.5`, expected u32"},
        {one_model({}, "    polish_rating: 256\n"), "invalid value: integer `256`, expected u8"},
        {one_model({}, "    param_billions: \"9\"\n"), "invalid type: string \"9\", expected f32"},
        {one_model({}, "    supports_tools: ~\n"), "invalid type: unit value, expected a boolean"},
        {one_model({}, "    supports_tools: yes\n"), "invalid type: string \"yes\", expected a boolean"},
        {one_model({}, "    tool_schema: {full: 1}\n"), "models[0].tool_schema: invalid type: map"},
        {one_model({}, "    output_capabilities: [text, chart]\n"), "unknown variant `chart`, expected one of `text`"},
        {one_model({}, "    output_capabilities: json\n"), "invalid type: string \"json\", expected a sequence"},
        {one_model({{"quants", "~"}}), "models[0].quants: invalid type: unit value, expected a sequence"},
        {one_model({{"quants", "\n      - quant: Q\n        file: f\n        size_bytes: 18446744073709551616"}}),
         "expected u64"},
        {one_model({{"id", "[a]"}}), "models[0].id: invalid type: sequence, expected a string"},
    };
    for (const Case& test : cases) {
        const std::string error = error_of(test.text);
        EXPECT_NE(error.find(test.error), std::string::npos) << "got: " << error << "\nwanted: " << test.error << "\n" << test.text;
    }
}

TEST(CuratedCatalogueDecoding, Root)
{
    // Only `models`, with nothing after it.
    auto bare = parse_curated_catalogue("models:\n");
    ASSERT_TRUE(bare) << bare.error().message();
    EXPECT_TRUE(bare->models.empty());
    EXPECT_TRUE(bare->reasoning_roundtrip_by_arch.empty());
    EXPECT_TRUE(bare->recommendation_tiers.empty());
    EXPECT_EQ(bare->recommendation_ceiling_model, std::nullopt);

    // Keys in any order, unknown ones skipped, a repeated map key replacing the earlier value.
    auto full = parse_curated_catalogue(R"(
recommendation_ceiling_model: "null"
unknown: {deep: [1, {x: y}]}
reasoning_roundtrip_by_arch:
  gpt-oss: tool_turns
  qwen35: "strip"
  gpt-oss: strip
output_constraint_by_arch: {}
reasoning_format_by_arch:
  gpt-oss: auto
recommendation_tiers:
  - {max_gb: 15.5, model: a, note: skipped}
  - max_gb: 1e2
    model: b
models: []
)");
    ASSERT_TRUE(full) << full.error().message();
    EXPECT_EQ(full->recommendation_ceiling_model, "null");
    EXPECT_EQ(reasoning_roundtrip_for(*full, "gpt-oss"), ReasoningRoundtrip::Strip);
    EXPECT_EQ(full->reasoning_roundtrip_by_arch.size(), 2u);
    EXPECT_EQ(reasoning_format_for(*full, "gpt-oss"), "auto");
    EXPECT_EQ(full->recommendation_tiers, (std::vector<RecommendationTier>{{15.5f, "a"}, {100.0f, "b"}}));
    EXPECT_EQ(parse_curated_catalogue("models:\nrecommendation_ceiling_model: null\n")->recommendation_ceiling_model, std::nullopt);

    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value"},
        {"# only a comment\n", "EOF while parsing a value"},
        {"models:\n---\nmodels:\n", "more than one document is not supported"},
        {"---\n", "missing field `models`"},
        {"Models: []\n", "missing field `models`"},
        {"- a\n", "invalid type: sequence, expected struct CuratedCatalogue"},
        {"models:\nrecommendation_tiers:\nrecommendation_tiers:\n", "duplicate field `recommendation_tiers`"},
        {"models:\nreasoning_format_by_arch: ~\n", "reasoning_format_by_arch: invalid type: unit value, expected a map"},
        {"models:\nrecommendation_tiers: ~\n", "invalid type: unit value, expected a sequence"},
        {"models: ~\n", "models: invalid type: unit value, expected a sequence"},
        {"models:\nreasoning_roundtrip_by_arch: {gpt-oss: Tool_Turns}\n",
         "unknown variant `Tool_Turns`, expected `strip` or `tool_turns`"},
        {"models:\nreasoning_roundtrip_by_arch: {gpt-oss: toolturns}\n", "unknown variant `toolturns`"},
        {"models:\nreasoning_roundtrip_by_arch: {gpt-oss: {tool_turns: 1}}\n", "invalid type: map"},
        {"models:\noutput_constraint_by_arch:\n  gpt-oss:\n", "unknown variant ``, expected `grammar` or `json_schema`"},
        {"models:\noutput_constraint_by_arch:\n  gpt-oss: ~\n", "unknown variant `~`"},
        {"models:\nreasoning_roundtrip_by_arch:\n  [a]: strip\n", "invalid type: sequence, expected a string"},
        {"models:\nrecommendation_tiers:\n  - {}\n", "recommendation_tiers[0]: missing field `max_gb`"},
        {"models:\nrecommendation_tiers:\n  - model: a\n", "missing field `max_gb`"},
        {"models:\nrecommendation_tiers:\n  - max_gb: 16\n", "missing field `model`"},
        {"models:\nrecommendation_tiers:\n  - {max_gb: \"16\", model: a}\n", "invalid type: string \"16\", expected f32"},
        {"models:\nrecommendation_tiers:\n  - 16\n", "invalid type: integer `16`, expected struct RecommendationTier"},
        {"models:\nrecommendation_ceiling_model: [a]\n", "invalid type: sequence, expected a string"},
        {"models: [\n", "while parsing"},
    };
    for (const Case& test : cases) {
        const std::string error = error_of(test.text);
        EXPECT_NE(error.find(test.error), std::string::npos) << "got: " << error << "\nwanted: " << test.error << "\n" << test.text;
    }
}

TEST(CuratedCatalogueDecoding, Lookups)
{
    auto catalogue = parse_curated_catalogue(R"(
models: []
reasoning_roundtrip_by_arch: {gpt-oss: tool_turns}
output_constraint_by_arch: {gpt-oss: json_schema}
recommendation_tiers:
  - {max_gb: 24, model: big}
  - {max_gb: 16, model: small}
)");
    ASSERT_TRUE(catalogue) << catalogue.error().message();
    // Tiers are tried in written order, not sorted.
    EXPECT_EQ(recommended_model_id(*catalogue, 12ull << 30), "big");
    EXPECT_EQ(recommended_model_id(*catalogue, 25ull << 30), std::nullopt);
    catalogue->recommendation_ceiling_model = "ceiling";
    EXPECT_EQ(recommended_model_id(*catalogue, 25ull << 30), "ceiling");
    catalogue->recommendation_tiers.clear();
    EXPECT_EQ(recommended_model_id(*catalogue, 1), "ceiling");
    EXPECT_EQ(reasoning_roundtrip_for(*catalogue, "GPT-OSS"), ReasoningRoundtrip::Strip);
    EXPECT_EQ(output_constraint_for(*catalogue, "GPT-OSS"), OutputConstraintRoute::Grammar);
    EXPECT_EQ(reasoning_format_for(*catalogue, "gpt-oss"), std::nullopt);
}

TEST(BuiltinCatalogue, DecodesToItsContent)
{
    const CuratedCatalogue& catalogue = builtin_catalogue();
    EXPECT_EQ(&catalogue, &builtin_catalogue());
    ASSERT_EQ(catalogue.models.size(), 9u);

    std::vector<std::string> ids;
    std::size_t quant_count = 0;
    for (const CuratedModel& model : catalogue.models) {
        ids.push_back(model.id);
        quant_count += model.quants.size();
        SCOPED_TRACE(model.id);
        EXPECT_EQ(model.revision, "main");
        ASSERT_TRUE(model.license_url);
        EXPECT_EQ(model.license_url->rfind("https://" + std::string(kHubHost) + "/", 0), 0u);
        ASSERT_FALSE(model.quants.empty());
        EXPECT_TRUE(model.quants.front().recommended);
        for (std::size_t quant_idx = 1; quant_idx < model.quants.size(); ++quant_idx)
            EXPECT_FALSE(model.quants[quant_idx].recommended);
        EXPECT_EQ(model.is_default, model.id == "qwen3.5-9b");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"qwen3.5-9b", "granite-4.1-8b", "gpt-oss-20b", "mistral-small-3.2-24b",
                                             "qwen3.5-35b-a3b", "gpt-oss-120b", "bielik-11b-v3.0", "bge-m3",
                                             "nomic-embed-text-v1.5"}));
    EXPECT_EQ(quant_count, 13u);

    const CuratedModel* default_model = default_chat_model(catalogue);
    ASSERT_TRUE(default_model);
    EXPECT_EQ(default_model->id, "qwen3.5-9b");
    EXPECT_EQ(default_model->kv_bytes_per_token, 32768u);
    EXPECT_EQ(default_model->context_length, 262144u);
    EXPECT_EQ(default_model->playbook_check, PlaybookCheckSupport::Unsupported);
    EXPECT_EQ(default_model->quants[0], (CuratedQuant{"Q4_K_M", "Qwen3.5-9B-Q4_K_M.gguf", 5680522464, true}));

    const CuratedModel* gpt = find_curated_model(catalogue, "gpt-oss-20b");
    ASSERT_TRUE(gpt);
    EXPECT_EQ(gpt->output_capabilities, std::vector<OutputType>{});
    EXPECT_EQ(gpt->active_param_billions, 3.6f);
    EXPECT_EQ(gpt->param_billions, 20.9f);
    EXPECT_EQ(find_curated_model(catalogue, "Qwen3.5-9B"), nullptr);
    EXPECT_EQ(find_curated_model(catalogue, "qwen3.5-9b")->output_capabilities, std::nullopt);

    const CuratedModel* big = find_curated_model(catalogue, "gpt-oss-120b");
    EXPECT_EQ(*find_curated_quant(*big, "MXFP4"), (CuratedQuant{"MXFP4", "gpt-oss-120b-F16.gguf", 65369017728, true}));
    EXPECT_EQ(find_curated_quant(*big, "F16"), nullptr);
    EXPECT_EQ(find_curated_model(catalogue, "mistral-small-3.2-24b")->tool_schema, ToolSchemaVariant::Full);
    EXPECT_EQ(find_curated_model(catalogue, "qwen3.5-35b-a3b")->playbook_check, PlaybookCheckSupport::Supported);
    const CuratedModel* bielik = find_curated_model(catalogue, "bielik-11b-v3.0");
    EXPECT_FALSE(bielik->supports_tools);
    EXPECT_EQ(bielik->polish_rating, 5);
    EXPECT_EQ(bielik->license_url, "https://" + std::string(kHubHost) + "/speakleash/Bielik-11B-v3.0-Instruct-GGUF");

    const CuratedModel* bge = find_curated_model(catalogue, "bge-m3");
    EXPECT_EQ(bge->role, ModelRole::Embedding);
    EXPECT_EQ(bge->pooling, "cls");
    EXPECT_EQ(bge->dimensions, 1024u);
    EXPECT_EQ(bge->kv_bytes_per_token, std::nullopt);
    EXPECT_EQ(bge->query_prefix, std::nullopt);
    const CuratedModel* nomic = find_curated_model(catalogue, "nomic-embed-text-v1.5");
    EXPECT_EQ(nomic->query_prefix, "search_query: ");
    EXPECT_EQ(nomic->document_prefix, "search_document: ");
    EXPECT_EQ(nomic->param_billions, 0.137f);

    EXPECT_EQ(reasoning_roundtrip_for(catalogue, "gpt-oss"), ReasoningRoundtrip::ToolTurns);
    for (const char* other : {"qwen35", "llama", "never-seen"})
        EXPECT_EQ(reasoning_roundtrip_for(catalogue, other), ReasoningRoundtrip::Strip);
    EXPECT_EQ(output_constraint_for(catalogue, "gpt-oss"), OutputConstraintRoute::JsonSchema);
    EXPECT_EQ(output_constraint_for(catalogue, "qwen35"), OutputConstraintRoute::Grammar);
    EXPECT_TRUE(catalogue.reasoning_format_by_arch.empty());

    constexpr std::uint64_t kGiB = 1ull << 30;
    EXPECT_EQ(recommended_model_id(catalogue, 16 * kGiB), "qwen3.5-9b");
    EXPECT_EQ(recommended_model_id(catalogue, 16 * kGiB + kGiB / 2), "gpt-oss-20b");
    EXPECT_EQ(recommended_model_id(catalogue, 95 * kGiB), "qwen3.5-35b-a3b");
    EXPECT_EQ(recommended_model_id(catalogue, 128 * kGiB), "gpt-oss-120b");
}

TEST(BuiltinCatalogueDeathTest, ADefectiveTextStopsTheProgram)
{
    EXPECT_EXIT(decode_catalogue_or_stop("models:\n  - id: a\n"), ::testing::ExitedWithCode(101),
                "bundled curated_models.yaml is invalid: parsing curated_models.yaml: models\\[0\\]: missing field `display_name`");
}

} // namespace
} // namespace ostrel::models
