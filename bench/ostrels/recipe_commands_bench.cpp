// The recipe editor's YAML check and the recipe reload, each beside a floor:
// - validate_ostrel_yaml's body on a 1 MB recipe text and on an alias-heavy text just under the
//   YAML reader's expansion budget, beside the bare YAML parse of the same texts;
// - reload_ostrels' body (the reload and the count under the read lock) over 1,000 user recipe
//   files, beside reading the same files whole.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "filesystem/file_read.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/recipe_validation.hpp"
#include "util/yaml/yaml_parse.hpp"

namespace {

constexpr int kRecipeFiles = 1000;

struct Home {
    std::filesystem::path path;
    std::shared_ptr<ostrel::OstrelRegistry> registry;

    Home()
    {
        path = std::filesystem::temp_directory_path() / ("ostrel-bench-recipe-commands-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "ostrels");
        for (int index = 0; index < kRecipeFiles; ++index) {
            auto id = "user-recipe-" + std::to_string(index);
            std::string text = "id: " + id + "\nname: User recipe " + std::to_string(index) +
                "\ndescription: Rewrites the text\nvariables:\n  tone:\n    type: select\n    options: [formal, casual]\n"
                "params:\n  temperature: 0.3\ntemplate: |\n  Rewrite in a {{variables.tone}} tone:\n  {{content}}\n"
                "meta:\n  version: 1.0.0\n  created: 2025-01-15T10:30:00Z\n  updated: 2025-01-15T10:30:00Z\n";
            std::FILE* file = std::fopen((path / "ostrels" / (id + ".yaml")).c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        auto made = ostrel::init_ostrel_registry(ostrel::OstrelConfig(path));
        if (made)
            registry = *made;
    }
    ~Home() { std::filesystem::remove_all(path); }
};

Home& home()
{
    static Home shared;
    return shared;
}

// A recipe whose template is about 1 MB of text in a literal block.
std::string large_recipe()
{
    std::string text = "id: large\nname: Large\nparams:\n  temperature: 0.5\ntemplate: |\n";
    while (text.size() < (1u << 20))
        text += "  Rewrite the paragraph below in plain words, keeping every defined term {{content}}\n";
    return text;
}

// One anchored list of 2,000 scalars named by `repeats` aliases: with the repeats the largest
// that the reader's expansion budget still accepts, the text expands about a hundredfold.
std::string alias_text(int repeats)
{
    std::string text = "id: aliases\nname: Aliases\ntemplate: t\nmeta:\n  tags: &words [";
    for (int i = 0; i < 2000; ++i)
        text += std::string(i ? ", " : "") + "w" + std::to_string(i % 10);
    text += "]\nrepeated: [";
    for (int i = 0; i < repeats; ++i)
        text += std::string(i ? ", " : "") + "*words";
    return text + "]\n";
}

std::string alias_text_under_budget()
{
    int low = 0;
    int high = 4096;
    while (low + 1 < high) {
        int mid = (low + high) / 2;
        (ostrel::yaml::parse(alias_text(mid)) ? low : high) = mid;
    }
    return alias_text(low);
}

void run_validation(benchmark::State& state, const std::string& text)
{
    if (!home().registry || !home().registry->schema_validator()) {
        state.SkipWithError("no registry with a schema validator");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ostrel::validate_ostrel_yaml_text(*home().registry, text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void run_parse(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ostrel::yaml::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ValidateYaml_1MB(benchmark::State& state) { run_validation(state, large_recipe()); }
void BM_ParseYamlFloor_1MB(benchmark::State& state) { run_parse(state, large_recipe()); }
void BM_ValidateYaml_Aliases(benchmark::State& state) { run_validation(state, alias_text_under_budget()); }
void BM_ParseYamlFloor_Aliases(benchmark::State& state) { run_parse(state, alias_text_under_budget()); }
BENCHMARK(BM_ValidateYaml_1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseYamlFloor_1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateYaml_Aliases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseYamlFloor_Aliases)->Unit(benchmark::kMillisecond);

void BM_ReloadOstrels_1000Files(benchmark::State& state)
{
    if (!home().registry) {
        state.SkipWithError("the registry did not start");
        return;
    }
    for (auto _ : state) {
        if (auto loaded = home().registry->load_all_ostrels(); !loaded)
            state.SkipWithError(loaded.error().message().c_str());
        benchmark::DoNotOptimize(home().registry->recipes()->read([](const auto& map) { return map.size(); }));
    }
}
BENCHMARK(BM_ReloadOstrels_1000Files)->Unit(benchmark::kMillisecond);

// The floor: the same files read whole, nothing parsed.
void BM_ReadRecipeFilesFloor_1000Files(benchmark::State& state)
{
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(home().path / "ostrels"))
        paths.push_back(entry.path());
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& path : paths)
            bytes += ostrel::read_file_bytes(path)->size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadRecipeFilesFloor_1000Files)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
