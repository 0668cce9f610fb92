// A long template in the manner of the built-in recipes (conditions on the document and the
// variables, the recipe helpers, the content once), rendered 100 times against 1 MB of content.
// Every render compiles the template anew, as the registry does; the floor is a plain copy of
// the content, so the gap shows what compiling and rendering add and whether a cache of compiled
// templates would matter.

#include <benchmark/benchmark.h>

#include <string>

#include "ostrels/execution_context.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_render.hpp"
#include "ostrels/template_helpers.hpp"

namespace {

std::string megabyte_of_content()
{
    const std::string paragraph =
        "The parties agree that the supplier shall deliver the goods within thirty (30) days & that any "
        "delay \"beyond reason\" entitles the buyer to <terminate> the agreement. Zażółć gęślą jaźń.\n\n";
    std::string content;
    while (content.size() < (1u << 20))
        content += paragraph;
    return content;
}

std::string long_template()
{
    std::string text =
        "You are reviewing {{#if document}}the document \"{{document.title}}\"{{else}}a text{{/if}}.\n"
        "{{#if variables.focus}}Focus on: {{upper variables.focus}}.{{/if}}\n"
        "{{#if (gt document.word_count 1000)}}The document is long; be selective.{{/if}}\n"
        "Tone: {{default variables.tone \"neutral\"}}. Date: {{date_format meta.now \"%d.%m.%Y\"}}.\n";
    for (int section = 0; section < 40; ++section) {
        text += "## Step " + std::to_string(section + 1) + "\n";
        text += "{{#if (eq variables.mode \"strict\")}}Check every clause against the rules below, one by one, and "
                "note each deviation with its place.{{else}}Point out the clauses that matter most.{{/if}}\n";
        text += "{{#each document.tags}}- tag {{@index}}: {{capitalize this}}\n{{/each}}";
    }
    text += "Summary of the request: {{truncate variables.request 80}}\n"
            "Words so far: {{word_count variables.request}}\n\n<content>\n{{content}}\n</content>\n";
    return text;
}

void BM_RenderLongRecipe(benchmark::State& state)
{
    const auto engine = ostrel::register_template_helpers();
    auto recipe = ostrel::parse_ostrel_yaml("id: bench\nname: Bench\ntemplate: x\n");
    recipe->template_text = long_template();
    recipe->system = "Answer in {{meta.language}}. {{#if document.language}}The document is in {{document.language}}.{{/if}}";
    auto context = ostrel::deserialize_execution_context(nlohmann::ordered_json{
        {"content", megabyte_of_content()},
        {"variables", {{"focus", "liability"}, {"mode", "strict"}, {"request", "Review the agreement for liability and termination terms please"}}},
        {"document", {{"id", "doc"}, {"title", "Supply agreement"}, {"word_count", 180000}, {"tags", {"contract", "supply", "draft"}}}}});
    for (auto _ : state) {
        auto rendered = ostrel::render_template_and_system(engine, *recipe, *context);
        if (!rendered)
            state.SkipWithError(rendered.error().message().c_str());
        benchmark::DoNotOptimize(rendered);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(context->content.size()));
}
BENCHMARK(BM_RenderLongRecipe)->Iterations(100)->Unit(benchmark::kMillisecond);

// The floor: the content copied once per iteration, as any render must at least do.
void BM_CopyContentFloor(benchmark::State& state)
{
    const std::string content = megabyte_of_content();
    for (auto _ : state) {
        std::string copy = content;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content.size()));
}
BENCHMARK(BM_CopyContentFloor)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
