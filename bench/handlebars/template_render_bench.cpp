// document-chat with every variable set: our engine per render (compile included), and beside it
// the same template and data rendered by handlebars.js under Node, reported as the counter
// `handlebars_js_ns` (nanoseconds per render) so the two read side by side.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "prompts/builtin_prompts.hpp"
#include "handlebars/template_engine.hpp"

namespace {

using ostrel::handlebars::Value;

Value chat_data()
{
    std::string tools = "<tools_overview>\n";
    for (int idx = 0; idx < 20; ++idx)
        tools += "- tool_" + std::to_string(idx) + ": reads or edits the document & reports <results>\n";
    tools += "</tools_overview>";
    return Value{{"has_tools", true},
                 {"tools_overview", tools},
                 {"available_ostrels", "<available_ostrels>\n- summarize: Summary & key points\n- translate: \"PL\"\n</available_ostrels>"}};
}

const std::string& chat_template()
{
    return ostrel::prompts::builtin_prompt_config().prompts.at("document-chat").system;
}

// Nanoseconds per render of handlebars.js over about `budget_ms`, or a negative number when Node
// or the reference package is missing.
double handlebars_js_ns(int budget_ms)
{
    std::filesystem::path reference = OSTREL_HANDLEBARS_REFERENCE;
    if (!std::filesystem::exists(reference / "node_modules" / "handlebars"))
        return -1;
    auto input = std::filesystem::temp_directory_path() / ("ostrel-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(input) << Value{{"template", chat_template()}, {"data", chat_data()}}.dump();
    std::string command = "node '" + (reference / "bench.js").string() + "' '" + input.string() + "' " + std::to_string(budget_ms);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    pipe.reset();
    std::filesystem::remove(input);
    auto answer = Value::parse(out, nullptr, false);
    return answer.is_object() && answer.contains("ns_per_render") ? answer["ns_per_render"].get<double>() : -1;
}

void BM_DocumentChatRender(benchmark::State& state)
{
    ostrel::handlebars::TemplateEngine engine;
    const auto& text = chat_template();
    auto data = chat_data();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto rendered = engine.render(text, data);
        if (!rendered) {
            state.SkipWithError(rendered.error().message().c_str());
            return;
        }
        bytes += rendered->size();
        benchmark::DoNotOptimize(rendered->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    static const double reference_ns = handlebars_js_ns(1000);
    state.counters["handlebars_js_ns"] = reference_ns;
}
BENCHMARK(BM_DocumentChatRender)->Unit(benchmark::kMicrosecond);

void BM_DocumentChatWithoutTools(benchmark::State& state)
{
    ostrel::handlebars::TemplateEngine engine;
    const auto& text = chat_template();
    Value data = Value::object();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.render(text, data));
}
BENCHMARK(BM_DocumentChatWithoutTools)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
