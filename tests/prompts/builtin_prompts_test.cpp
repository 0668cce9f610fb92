// The compiled-in prompts: the fifteen ids, the transcribed texts checked by length and hash, the
// reader's defaults and refusals, and the golden renderings of every prompt.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "prompts/builtin_prompts.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "handlebars/template_engine.hpp"
#include "util/content_hash.hpp"

namespace ostrel::prompts {
namespace {

// Guards the compiled-in prompts from several sides. Names, ids and required placeholders are
// compared with literal lists, and the template texts with recorded lengths and hashes, so an edit
// to a template means updating its row. The reader is tested on small YAML inputs. Rendering is
// checked against stored goldens, and the same texts and data are then given to a Node script,
// which ties the C++ engine and the goldens to one reference.
std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    // A UTF-8 continuation byte has the form 10xxxxxx and is skipped, so a two-byte letter such as
    // ł counts once. The cast keeps the mask independent of whether char is signed.
    for (char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

TEST(BuiltinPrompts, PromptIdsByExactName)
{
    EXPECT_EQ(prompt_id_from_name("document-chat"), PromptId::DocumentChat);
    EXPECT_EQ(prompt_id_from_name("ostrel-language-directive"), PromptId::OstrelLanguageDirective);
    // Names are neither trimmed nor folded: a capital letter, a space at either end or an
    // underscore is enough to find nothing.
    for (auto name : {"Document-chat", " document-chat", "document_chat", "document-chat ", ""})
        EXPECT_EQ(prompt_id_from_name(name), std::nullopt) << '"' << name << '"';
    // The round trip shows that no two ids share a name.
    for (auto id : kAllPromptIds)
        EXPECT_EQ(prompt_id_from_name(prompt_id_name(id)), id);
    // Pins the last id to its place in the list, so an id inserted or removed before it is
    // noticed.
    EXPECT_EQ(static_cast<int>(kAllPromptIds[14]), 14);
}

TEST(BuiltinPrompts, RequiredPlaceholders)
{
    using List = std::vector<std::string_view>;
    // Copies the placeholders into a vector so they compare with a plain list. The result is held
    // in `list` first because begin and end must come from the same object.
    auto system = [](PromptId id) { auto list = required_system_placeholders(id); return List(list.begin(), list.end()); };
    auto user = [](PromptId id) { auto list = required_user_placeholders(id); return List(list.begin(), list.end()); };
    EXPECT_EQ(system(PromptId::DocumentChat), List({"tools_overview"}));
    EXPECT_EQ(system(PromptId::BatchMapSuffix), List({"index", "total"}));
    EXPECT_EQ(system(PromptId::BatchSharedContext), List({"digest"}));
    EXPECT_EQ(system(PromptId::BatchPlaybookHead), List({"playbook"}));
    EXPECT_EQ(user(PromptId::Remediation), List({"anchored_text", "comment"}));
    EXPECT_EQ(user(PromptId::InlineInsert), List({"instruction"}));
    for (auto id : {PromptId::BootstrapMemory, PromptId::BatchPass0Definitions})
        EXPECT_EQ(user(id), List({"content"}));
    for (auto id : {PromptId::BatchReduceText, PromptId::BatchReduceJson})
        EXPECT_EQ(user(id), List({"sections"}));
    // Counts a prompt once even if both of its templates have requirements. The ids checked above
    // are ten, so the total also proves that the remaining prompts require nothing.
    std::size_t with_any = 0;
    for (auto id : kAllPromptIds)
        with_any += !system(id).empty() || !user(id).empty();
    EXPECT_EQ(with_any, 10u);
}

// The length in characters and the first 16 hexadecimal digits of the SHA-256 of every template.
// Four texts insert document or user text unescaped (triple braces) where the transcription had
// double braces: document-chat's available_ostrels, bootstrap-memory's content,
// generate-ostrel-template's description and batch-map-suffix's heading_path.
TEST(BuiltinPrompts, TranscribedTexts)
{
    // A null user_hash stands for a prompt without a user template; its user_chars is then not
    // looked at.
    struct Row {
        const char* id;
        std::size_t system_chars;
        const char* system_hash;
        std::size_t user_chars;
        const char* user_hash;
    } rows[] = {
        {"document-chat", 6635, "fe40c8971c4edbe7", 0, nullptr},
        {"memory-bootstrap-instruction", 329, "653e2764e2ff40a9", 0, nullptr},
        {"non-tool-grounding", 952, "1d8ce7b0727cb52e", 0, nullptr},
        {"bootstrap-memory", 723, "c3bfc052e2547202", 193, "d77354be526e09a8"},
        {"generate-ostrel-template", 1827, "0a5b7bdb2bccd441", 572, "d891b8a0ef393a9c"},
        {"remediation", 1858, "d90b67f0cc05b5a7", 1040, "54db0486c0ffc462"},
        {"inline-insert", 1291, "351f01fe6b860cb1", 246, "f9f16bce46ea971d"},
        {"batch-map-suffix", 441, "aecddcaa2a713c03", 0, nullptr},
        {"batch-pass0-definitions", 1240, "cab0b59add2b3ad3", 68, "9c1ceb5a134ab5de"},
        {"batch-shared-context", 576, "3e63a90bfdbb7064", 0, nullptr},
        {"batch-playbook-head", 38, "e3502d6b53fef955", 0, nullptr},
        {"batch-reduce-text", 937, "fc12685009e41494", 63, "053880c51fbcfae8"},
        {"batch-reduce-json", 860, "e829b3f6f12bbddb", 68, "47539508adfe2716"},
        {"agent-final-answer", 300, "f01e22fa8923a2bb", 0, nullptr},
        {"ostrel-language-directive", 326, "7fe668e9208d297a", 0, nullptr},
    };
    auto parsed = parse_builtin_prompts();
    ASSERT_TRUE(parsed) << parsed.error().message();
    // The size check complements the lookups below: they find missing prompts, this finds surplus
    // ones.
    ASSERT_EQ(parsed->prompts.size(), kPromptCount);
    EXPECT_EQ(parsed->version, 1u);
    // Sixteen hexadecimal digits are the first 8 bytes of the digest. A new hasher is made per
    // call, so no text runs into the next.
    auto hash16 = [](std::string_view text) {
        Sha256 sha;
        sha.update(text);
        return sha.finish_hex().substr(0, 16);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        auto found = parsed->prompts.find(row.id);
        // Has to be fatal, since the iterator is dereferenced on the next line.
        ASSERT_NE(found, parsed->prompts.end());
        const auto& prompt = found->second;
        EXPECT_EQ(prompt.language, "en");
        EXPECT_FALSE(prompt.description.empty());
        EXPECT_FALSE(prompt.name.empty());
        // Length and hash are checked separately: a failing length tells at once how much text was
        // gained or lost, which a hash cannot.
        EXPECT_EQ(character_count(prompt.system), row.system_chars);
        EXPECT_EQ(hash16(prompt.system), row.system_hash);
        // Exactly one newline at the end, which a changed YAML block style would easily alter.
        EXPECT_TRUE(prompt.system.ends_with("\n") && !prompt.system.ends_with("\n\n"));
        if (row.user_hash) {
            ASSERT_TRUE(prompt.user);
            EXPECT_EQ(character_count(*prompt.user), row.user_chars);
            EXPECT_EQ(hash16(*prompt.user), row.user_hash);
        } else {
            EXPECT_FALSE(prompt.user);
        }
    }
    // Both calls must return the same object, so callers can hold references into it; its content
    // must equal a fresh parse.
    EXPECT_EQ(&builtin_prompt_config(), &builtin_prompt_config());
    EXPECT_EQ(builtin_prompt_config(), *parsed);
}

TEST(BuiltinPrompts, ReaderDefaultsAndRefusals)
{
    // Unknown keys are ignored at the top level and inside a prompt. A missing version reads as 1,
    // and prompt `a` shows the defaults: empty description, language "en", no user template.
    auto config = read_prompt_config("prompts:\n  a:\n    system: s\n    colour: ignored\n  b:\n    description: d\n    language: pl\n    system: t\n    user: u\nextra: 1\n");
    ASSERT_TRUE(config) << config.error().message();
    EXPECT_EQ(config->version, 1u);
    EXPECT_EQ(config->prompts.at("a"), (SystemPrompt{"", "en", "s", std::nullopt}));
    EXPECT_EQ(config->prompts.at("b"), (SystemPrompt{"d", "pl", "t", "u"}));

    // Lines and columns count from 1. In the case with `[1]`, four spaces and `system: ` take 12
    // columns, so the value starts at 13. A duplicate is reported at the second key, a missing
    // prompt field at the first key of its mapping, and a missing top-level field without any
    // position.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"version: 1\n", "missing field `prompts`"},
        {"prompts:\n  a:\n    description: d\n", "prompts.a: missing field `system` at line 3 column 5"},
        {"prompts:\n  a:\n    system: s\n    system: t\n", "prompts.a: duplicate field `system` at line 4 column 5"},
        {"prompts:\n  a:\n    system: s\n  a:\n    system: t\n", "prompts: duplicate field `a` at line 4 column 3"},
        {"prompts:\n  a:\n    system: [1]\n", "prompts.a.system: invalid type: sequence, expected a string at line 3 column 13"},
        {"version: -1\nprompts: {}\n", "version: invalid value: integer `-1`, expected u32 at line 1 column 10"},
    };
    for (const auto& c : cases) {
        auto result = read_prompt_config(c.text);
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error().message(), c.error) << c.text;
    }
}

TEST(BuiltinPrompts, GoldenRenderings)
{
    auto golden = nlohmann::json::parse(testing::read_text(std::filesystem::path(OSTREL_TEST_FIXTURES) / "prompts" / "golden_renderings.json"));
    // Keeps a nearly empty fixture from letting the loop below pass with little tested.
    ASSERT_GT(golden.size(), 20u);
    std::set<std::string> covered;
    handlebars::TemplateEngine engine;
    const auto& config = builtin_prompt_config();
    nlohmann::json reference_cases = nlohmann::json::array();
    for (const auto& entry : golden) {
        auto id = entry["prompt"].get<std::string>();
        SCOPED_TRACE(id + " " + entry["template"].get<std::string>() + ": " + entry["case"].get<std::string>());
        // An id that is not in the configuration makes `at` throw, which fails the test.
        const auto& prompt = config.prompts.at(id);
        const std::string& text = entry["template"] == "user" ? *prompt.user : prompt.system;
        auto rendered = engine.render(text, handlebars::Value(entry["data"]));
        ASSERT_TRUE(rendered) << rendered.error().message();
        EXPECT_EQ(*rendered, entry["expected"].get<std::string>());
        covered.insert(id);
        // Collected in the order of the goldens, because the outputs of the reference run are
        // matched by index.
        reference_cases.push_back({{"template", text}, {"data", entry["data"]}});
    }
    // The set holds each id once, so reaching the full count means that no prompt lacks a golden.
    EXPECT_EQ(covered.size(), kPromptCount);

    // The goldens are what handlebars.js makes of the compiled-in texts (they were produced with it).
    testing::TempDir dir;
    auto input = dir.write("cases.json", reference_cases.dump());
    // Needs `node` on the machine. The script gets the path of the case file and prints a JSON
    // array with one rendering per case.
    auto result = testing::run_process({"node", std::string(OSTREL_HANDLEBARS_REFERENCE) + "/render.js", input.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto reference = nlohmann::json::parse(result.out);
    // The sizes must agree before the loop indexes both arrays.
    ASSERT_EQ(reference.size(), golden.size());
    for (std::size_t idx = 0; idx < golden.size(); ++idx)
        EXPECT_EQ(reference[idx], golden[idx]["expected"]) << golden[idx]["prompt"] << " " << golden[idx]["case"];
}

TEST(BuiltinPrompts, UnescapedDocumentText)
{
    handlebars::TemplateEngine engine;
    const auto& config = builtin_prompt_config();
    // `value()` throws when rendering fails, so a broken template cannot slip through as an empty
    // string.
    auto render = [&](const char* id, bool user, const char* data) {
        const auto& prompt = config.prompts.at(id);
        return engine.render(user ? *prompt.user : prompt.system, handlebars::Value::parse(data)).value();
    };
    // Document and user text reaches the model as written; plain values are escaped.
    EXPECT_NE(render("bootstrap-memory", true, R"({"content":"a < b & 'c' = \"d\""})").find("\na < b & 'c' = \"d\"\n"), std::string::npos);
    // Both `>` and `&` sit in the heading path, and neither may turn into an entity.
    EXPECT_NE(render("batch-map-suffix", false, R"({"index":2,"total":5,"heading_path":"A > B & C"})").find("(this section is under: A > B & C)"),
              std::string::npos);
    EXPECT_NE(render("generate-ostrel-template", true, R"({"description":"Parties & 'dates'"})").find("Description:\nParties & 'dates'\n"),
              std::string::npos);
    // The block is passed with its own tags, which would be destroyed by escaping; the match also
    // pins the single blank line on either side of it.
    auto chat = render("document-chat", false, R"({"has_tools":true,"tools_overview":"T","available_ostrels":"<available_ostrels>\n- a & b\n</available_ostrels>"})");
    EXPECT_NE(chat.find("</untrusted_content>\n\n<available_ostrels>\n- a & b\n</available_ostrels>\n\n<output_rules>"), std::string::npos);
    // Shows both kinds of placeholder in one template: the status is escaped to `&amp;`, while the
    // reviewer's comment comes through as written.
    auto remediation = render("remediation", true, R"({"status":"a & b","comment":"c & d","anchored_text":"x"})");
    EXPECT_NE(remediation.find("- status: a &amp; b\n"), std::string::npos);
    EXPECT_NE(remediation.find("- reviewer note: c & d\n"), std::string::npos);
}

} // namespace
} // namespace ostrel::prompts
