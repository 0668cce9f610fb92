// The cost summaries against a cost log of 100,000 rows: 1,000 documents, 12 models, five tiers
// (one of them "not routed"), created over the last 90 days, so the default 30-day period holds
// about a third of them.
//
// - Summary/Command: `get_cost_summary` through the dispatcher on the main thread, as the page
//   would call it (decoding, the three statements, the answer's JSON).
// - Summary/Operation: the three statements and their records alone.
// - Summary/BareAggregate: one aggregate statement over the same rows (SUM and COUNT of the
//   period), stepped once: the floor SQLite sets for reading the period at all.
// - DocumentCost/Operation and DocumentCost/BareAggregate: the same for one document.
//
// A synchronous command must stay well under a 16 ms frame. The database is built once per run in
// a temporary folder and removed at the end; times are with the file in the page cache.

#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include <benchmark/benchmark.h>

#include "app/dispatcher.hpp"
#include "commands/costs.hpp"
#include "costs/cost_summary.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 100'000;
constexpr int kDocuments = 1'000;

const fs::path& scratch_folder()
{
    static const fs::path folder = [] {
        auto path = fs::temp_directory_path() / ("ostrel-bench-costs-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::shared_ptr<Database> cost_log_database()
{
    static const std::shared_ptr<Database> db = [] {
        log::init_from_environment(); // OSTREL_LOG=warn keeps the database's start-up lines out
        (void)register_vector_extension();
        auto opened = open_database(scratch_folder() / "costs.db");
        if (!opened)
            std::abort();
        static const char* const models[] = {"claude-haiku-4-5", "claude-sonnet-4-5", "claude-opus-4-1", "tiny-local",
                                             "qwen3-8b",         "gemma-3-4b",        "claude-haiku-5-5", "sonnet-5",
                                             "opus-5",           "llama-3.2-3b",      "mistral-7b",       "phi-4"};
        static const char* const tiers[] = {"local", "haiku", "sonnet", "opus", nullptr};
        auto filled = (*opened)->transaction([&](Connection& connection) -> Result<void> {
            auto insert = OSTREL_TRY(connection.prepare(
                "INSERT INTO request_cost_log (document_id, provider, model, input_tokens, output_tokens, "
                "cached_tokens, estimated_cost_usd, compression_ratio, cache_hit_ratio, zone_a_tokens, "
                "zone_b_tokens, zone_c_tokens, zone_d_tokens, messages_total, routed_tier, routing_reason, "
                "user_model_override, created_at) VALUES (?1, 'cloud', ?2, 12000, 800, 3000, ?3, 1.5, 0.2, 900, "
                "2000, 6000, 3000, 14, ?4, 'routed', 0, datetime('now', ?5))"));
            for (int row_idx = 0; row_idx < kRows; ++row_idx) {
                std::optional<std::string> tier;
                if (const char* name = tiers[row_idx % 5])
                    tier = name;
                const std::string age = "-" + std::to_string(row_idx % (90 * 24)) + " hours";
                OSTREL_TRY_VOID(insert.bind_all("doc_" + std::to_string(row_idx % kDocuments), models[row_idx % 12],
                                                0.001 * (row_idx % 97), tier, age));
                OSTREL_TRY(insert.execute());
            }
            return ok();
        });
        if (!filled)
            std::abort();
        // One read before any timing, so the first benchmark does not pay for the cold pages.
        (void)costs::get_cost_summary(**opened, std::nullopt);
        return *opened;
    }();
    return db;
}

void SummaryCommand(benchmark::State& state)
{
    auto db = cost_log_database();
    App app(std::make_unique<QueueMainLoop>(), AppPaths{scratch_folder() / "data", scratch_folder() / "config", ""}, {},
            scratch_folder());
    app.services().manage(db);
    CommandHandlers handlers;
    bind_cost_commands(handlers);
    Dispatcher dispatcher(app, std::move(handlers));
    for (auto _ : state) {
        std::promise<bool> answered;
        Invocation invocation;
        invocation.name = "get_cost_summary";
        invocation.payload = nlohmann::ordered_json::object();
        invocation.responder = std::make_shared<Responder>(
            [&](bool ok, const nlohmann::ordered_json& value) {
                benchmark::DoNotOptimize(value);
                answered.set_value(ok);
            });
        dispatcher.handle(std::move(invocation));
        if (!answered.get_future().get())
            state.SkipWithError("get_cost_summary was refused");
    }
}

void SummaryOperation(benchmark::State& state)
{
    auto db = cost_log_database();
    for (auto _ : state) {
        auto summary = costs::get_cost_summary(*db, std::nullopt);
        if (!summary || summary->total_queries == 0)
            state.SkipWithError("no summary");
        benchmark::DoNotOptimize(summary);
    }
}

// One statement stepped once, its columns read as numbers.
void step_aggregate(benchmark::State& state, const std::string& sql, const std::string& value)
{
    auto db = cost_log_database();
    for (auto _ : state) {
        auto locked = db->lock();
        auto statement = locked->prepare(sql).value();
        (void)statement.bind(1, value);
        if (!statement.step().value_or(false))
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(statement.get<double>(0));
        benchmark::DoNotOptimize(statement.get<std::int64_t>(1));
    }
}

void SummaryBareAggregate(benchmark::State& state)
{
    step_aggregate(state,
                   "SELECT COALESCE(SUM(estimated_cost_usd), 0.0), COUNT(*) FROM request_cost_log "
                   "WHERE created_at > datetime('now', ?1)",
                   "-30 days");
}

void DocumentCostOperation(benchmark::State& state)
{
    auto db = cost_log_database();
    for (auto _ : state) {
        auto cost = costs::get_document_cost(*db, "doc_7");
        if (!cost || cost->total_queries == 0)
            state.SkipWithError("no rows for the document");
        benchmark::DoNotOptimize(cost);
    }
}

void DocumentCostBareAggregate(benchmark::State& state)
{
    step_aggregate(state, "SELECT COALESCE(SUM(estimated_cost_usd), 0.0), COUNT(*) FROM request_cost_log WHERE document_id = ?1",
                   "doc_7");
}

BENCHMARK(SummaryCommand)->Name("Summary/Command")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SummaryOperation)->Name("Summary/Operation")->Unit(benchmark::kMillisecond);
BENCHMARK(SummaryBareAggregate)->Name("Summary/BareAggregate")->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentCostOperation)->Name("DocumentCost/Operation")->Unit(benchmark::kMicrosecond);
BENCHMARK(DocumentCostBareAggregate)->Name("DocumentCost/BareAggregate")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(ostrel::bench::scratch_folder());
    return 0;
}
