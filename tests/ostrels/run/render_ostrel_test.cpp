// render_ostrel, validate_ostrel_template and preview_ostrel through the dispatcher, on a real data
// folder and database with the chat engine registered and no chat model installed.

#include <chrono>
#include <ctime>

#include "ostrel_run_fixture.hpp"
#include "support/log_capture.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// A null document leaves the key out altogether instead of sending "document": null. "variables"
// is always present, as an empty object.
json context_of(const std::string& content, json document = nullptr)
{
    json context = {{"content", content}, {"variables", json::object()}};
    if (!document.is_null())
        context["document"] = std::move(document);
    return context;
}

json render_args(const std::string& id, const json& context, const std::string& provider)
{
    return {{"id", id}, {"context", context}, {"provider", provider}};
}

// The part of the refusal that follows the token estimate. A case puts "This document (~2049" in
// front of it, so the number stays visible in the table.
constexpr const char* kTooLarge =
    " tokens) needs a larger local context window than is currently available. Increase it in Settings \u2192 AI "
    "\u2192 Context Window, or run the Ostrel on a selection.";

// The language is looked up by document id: first what the context carries, then the front matter
// of the indexed file. It shows in the language directive at the end of the system prompt, which
// is what the cases search for.
TEST_F(OstrelRunTest, RenderCompletesTheDocumentLanguageFromItsFrontMatter)
{
    ASSERT_NO_FATAL_FAILURE(start());
    index_document("doc-pl", "---\nid: doc-pl\ntitle: Umowa\nostrel:\n  language: pl\n---\n\nTekst umowy.\n");
    // Front matter without an ostrel block: the document is found, but it names no language.
    index_document("doc-none", "---\nid: doc-none\ntitle: Plain\n---\n\nText.\n");
    // The memory block closes after the first 64 KiB: not read.
    index_document("doc-late", "---\nid: doc-late\ntitle: Late\nsummary: '" + std::string(70000, 'x') +
                                   "'\nostrel:\n  language: de\n---\n\nText.\n");

    // Only a fragment of each directive is compared, so the rest of its wording can change without
    // breaking the cases.
    const std::string polish = "write your entire output in Polish \u2014 the language of the document.";
    const std::string neutral = "write your entire output in the same language as the provided content.";
    struct Case {
        json document;
        std::string directive;
    };
    // The last two ids have no row in the index. A document that cannot be looked up is no error;
    // it renders with the neutral directive.
    const Case cases[] = {
        {{{"id", "doc-pl"}, {"title", "Umowa"}}, polish},
        // A language the page sent is kept, whatever the file says.
        {{{"id", "doc-pl"}, {"title", "Umowa"}, {"language", "fr"}}, "in French \u2014"},
        {{{"id", "doc-none"}, {"title", "Plain"}}, neutral},
        {{{"id", "doc-late"}, {"title", "Late"}}, neutral},
        {{{"id", "unknown"}, {"title", "Untitled"}}, neutral},
        {{{"id", "not-indexed"}, {"title", "Gone"}}, neutral},
    };
    for (const Case& c : cases) {
        // Every case sends the same Polish content, so the neutral results also show that the
        // language is not guessed from the text.
        const json rendered = ok("render_ostrel", render_args("summarize", context_of("Tekst umowy.", c.document), "cloud"));
        ASSERT_TRUE(rendered["system"].is_string()) << c.document;
        EXPECT_NE(rendered["system"].get<std::string>().find(c.directive), std::string::npos)
            << c.document << "\n" << rendered["system"];
    }

    // The template sees the completed language too.
    write_recipe("show-language", "id: show-language\nname: Show language\ntemplate: '[{{document.language}}] {{content}}'\n");
    // start() loaded the registry before this recipe was written; without another load the command
    // would answer that the recipe is not found.
    ASSERT_TRUE(registry->load_all_ostrels());
    const json shown = ok("render_ostrel", render_args("show-language", context_of("x", {{"id", "doc-pl"}, {"title", "U"}}), "local"));
    EXPECT_EQ(shown["prompt"], "[pl] x");
}

// Checks how the system prompt is put together, that the recipe's output type and params come
// through unchanged, and how the record is written as JSON.
TEST_F(OstrelRunTest, RenderAnswersTheRecordWithItsKeysInOrder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    write_recipe("with-system", "id: with-system\nname: With system\ntemplate: 'Do {{content}}'\nsystem: \"Be brief.  \\n\"\n"
                                "params:\n  temperature: 0.5\n  max_tokens: 300\n  mode: quality\noutput:\n  type: list\n");
    write_recipe("without-system", "id: without-system\nname: Without system\ntemplate: 'Do {{content}}'\n");
    ASSERT_TRUE(registry->load_all_ostrels());

    const json rendered = ok("render_ostrel", render_args("with-system", context_of("it"), "cloud"));
    EXPECT_EQ(rendered["prompt"], "Do it");
    // The recipe's system text ends in two spaces and a newline. They are trimmed and one blank
    // line separates the text from the directive, giving "Be brief.", an empty line, then "Unless
    // the instructions above".
    EXPECT_TRUE(rendered["system"].get<std::string>().starts_with("Be brief.\n\nUnless the instructions above"))
        << rendered["system"];
    EXPECT_EQ(rendered["output_type"], "list");
    // Comparing json objects ignores the order of keys, so this checks the values only; the order
    // is checked on the dumped text at the end of the test.
    EXPECT_EQ(rendered["params"], (json{{"temperature", 0.5}, {"max_tokens", 300}, {"mode", "quality"}}));

    // Without a system prompt the directive stands alone.
    const json bare = ok("render_ostrel", render_args("without-system", context_of("it"), "cloud"));
    EXPECT_TRUE(bare["system"].get<std::string>().starts_with("Unless the instructions above")) << bare["system"];

    // The written form keeps the record's order, "system" always present.
    RenderedOstrel record;
    record.prompt = "p";
    // Only prompt was set, so the rest are the defaults: a null system, output type "text" and
    // mode "fast". Temperature and max_tokens are left out when unset, not written as null.
    EXPECT_EQ(to_json(record).dump(), R"({"prompt":"p","system":null,"output_type":"text","params":{"mode":"fast"}})");
}

// The refusals of a single render call: a recipe that may not run this way, a document too large
// for the local window, an unknown recipe and a template that does not render.
TEST_F(OstrelRunTest, RenderRefusesWhatOneCallCannotDo)
{
    ASSERT_NO_FATAL_FAILURE(start());
    write_recipe("broken", "id: broken\nname: Broken\ntemplate: '{{#each content}}never closed'\n");
    // The unclosed block does not stop the load. The recipe is registered, and its template fails
    // only when it is rendered.
    ASSERT_TRUE(registry->load_all_ostrels());
    // Created before the first call, because the last check looks for a line logged while the
    // table runs.
    LogCapture log;

    // Tokens are estimated as bytes divided by four, rounded up: 8192 bytes give 2048 and are
    // still accepted, one byte more gives 2049 and is refused.
    const std::string at_limit(8192, 'a');   // 2048 estimated tokens
    const std::string past_limit(8193, 'a'); // 2049
    struct Case {
        std::string id;
        std::string content;
        std::string provider;
        std::string refusal; // empty: rendered
    };
    // The "gpu" rows show that the recipe checks do not depend on a valid provider. " Local\n" and
    // " Cloud " show that the provider is trimmed and compared without regard to case: the first
    // still meets the size guard.
    const Case cases[] = {
        {"playbook-check", "One line.", "cloud", "Playbook Check runs only through its own launch window, on the whole document."},
        {"playbook-check", "One line.", "gpu", "Playbook Check runs only through its own launch window, on the whole document."},
        // No chat model installed: the local context window is unknown, so sections cannot be sized.
        {"summarize", at_limit, "local", ""},
        {"summarize", past_limit, "local", std::string("This document (~2049") + kTooLarge},
        {"summarize", past_limit, " Local\n", std::string("This document (~2049") + kTooLarge},
        // The cloud renders any size whole; splitting is the batch run's business.
        {"summarize", std::string(400000, 'a'), " Cloud ", ""},
        // An unknown provider only skips the guard.
        {"summarize", past_limit, "gpu", ""},
        {"nope", "x", "local", "Ostrel not found: nope"},
        {"nope", "x", "gpu", "Ostrel not found: nope"},
    };
    for (const Case& c : cases) {
        const auto answer = call("render_ostrel", render_args(c.id, context_of(c.content), c.provider));
        if (c.refusal.empty()) {
            EXPECT_TRUE(answer.ok) << c.id << " " << c.provider << ": " << answer.value;
        } else {
            EXPECT_EQ(answer.refusal(), c.refusal) << c.id << " " << c.provider;
        }
    }

    // A render failure passes its causes and is logged.
    const std::string failure = refused("render_ostrel", render_args("broken", context_of("x"), "cloud"));
    EXPECT_TRUE(failure.starts_with("Failed to render ostrel: broken: ")) << failure;
    // Longer than the bare prefix, so some cause follows it; the cause's own wording is left open.
    EXPECT_GT(failure.size(), std::string("Failed to render ostrel: broken: ").size()) << failure;
    // The log line carries the same text as the answer, causes included.
    EXPECT_TRUE(log.contains("ostrel_lib::commands::ostrels: render_ostrel(broken) failed: " + failure));
    // Logged by the "nope" rows of the table above: an unknown recipe is logged as well, not just
    // a failed render.
    EXPECT_TRUE(log.contains("render_ostrel(nope) failed: Ostrel not found: nope"));
}

// Today in local time, as YYYY-MM-DD. UTC would differ from the expected date for some hours of
// the day in most time zones.
std::string local_date_today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Validation and preview take the template text itself, so no recipe has to be written or loaded
// here.
TEST_F(OstrelRunTest, TemplateChecksAndPreviews)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // An empty template is valid.
    EXPECT_EQ(ok("validate_ostrel_template", {{"template", ""}}), true);
    EXPECT_EQ(ok("validate_ostrel_template", {{"template", "{{#if content}}x{{/if}}"}}), true);
    // An unclosed block and an unknown helper get the same general message, without the cause that
    // render_ostrel adds.
    EXPECT_EQ(refused("validate_ostrel_template", {{"template", "{{#if content}}never closed"}}), "Template validation failed");
    EXPECT_EQ(refused("validate_ostrel_template", {{"template", "{{no_such_helper content}}"}}), "Template validation failed");

    const json context = {{"content", "Body"}, {"variables", {{"tone", "dry"}}}, {"document", {{"id", "d"}, {"title", "Doc"}}}};
    EXPECT_EQ(ok("preview_ostrel", {{"template", "{{document.title}}: {{content}} ({{variables.tone}})"}, {"context", context}}),
              "Doc: Body (dry)");
    EXPECT_EQ(refused("preview_ostrel", {{"template", "{{#each content}}open"}, {"context", context}}),
              "Failed to render template string");

    // A context without meta takes the local date, "en" and the program's version.
    const std::string before = local_date_today();
    const std::string meta = ok("preview_ostrel", {{"template", "{{meta.now_date}}|{{meta.language}}|{{meta.app_version}}"},
                                                   {"context", {{"content", ""}}}});
    const std::string after = local_date_today();
    EXPECT_TRUE(meta == before + "|en|1.6.1" || meta == after + "|en|1.6.1") << meta;

    // Content of the wrong type is refused, not turned into text, and the refusal names the
    // argument at fault.
    EXPECT_NE(refused("preview_ostrel", {{"template", "x"}, {"context", {{"content", 5}}}}).find("context"), std::string::npos);
}

} // namespace
} // namespace ostrel::testing
