// The key-value settings commands and the indexing and semantic-search switches, through the
// dispatcher on a real database file (opened and migrated as start-up does), with the real
// indexing worker. Switching semantic search on probes the default model through the real
// embedding engine: the build's llama-server on the tiny model, installed as the default "bge-m3".

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "commands/kv_settings.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "engine/embedding_server.hpp"
#include "engine/sidecar_program.hpp"
#include "indexing/document_intake.hpp"
#include "indexing/indexing_worker.hpp"
#include "secrets/dispatch_harness.hpp"
#include "settings/ostrel_config.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel {
namespace {

using testing::DispatchHarness;
using testing::LogCapture;
using testing::TempDir;

class SettingsSwitchCommands : public ::testing::Test {
protected:
    SettingsSwitchCommands() : harness(AppPaths{home / "data", home / "config", ""})
    {
        (void)register_vector_extension();
        std::filesystem::create_directories(home / "data");
        auto opened = open_database(home / "data" / "ostrel.db");
        EXPECT_TRUE(opened) << opened.error().message();
        db = *opened;
        harness.app.services().manage(db);
        harness.app.services().manage(worker);
        harness.app.services().manage(std::make_shared<OstrelConfig>(new_app_config(home / "data")));
        harness.bind(bind_kv_settings_commands);
    }

    ~SettingsSwitchCommands() override { worker->stop(); }

    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        auto connection = db->lock();
        auto statement = connection->prepare(sql);
        EXPECT_TRUE(statement) << sql;
        std::vector<std::vector<std::string>> out;
        while (statement && statement->step().value_or(false)) {
            std::vector<std::string> row;
            for (int column = 0; column < statement->column_count(); ++column)
                row.push_back(statement->converted_text(column));
            out.push_back(std::move(row));
        }
        return out;
    }
    void exec(const std::string& sql)
    {
        auto connection = db->lock();
        auto done = connection->execute_batch(sql);
        ASSERT_TRUE(done) << done.error().message();
    }
    std::string stored_switch()
    {
        auto found = rows("SELECT value FROM settings WHERE key = 'indexing_enabled'");
        return found.empty() ? "<no row>" : found[0][0];
    }
    // The tiny model installed as the default model "bge-m3", and the embedding engine; with
    // `Runs::No` the engine's program does not exist, so the model cannot embed.
    enum class Runs { Yes, No };
    void install_default_model(Runs runs)
    {
        testing::install_tiny_model(home / "data" / "models", testing::TinyModelInstall{.id = "bge-m3"});
        const auto program = runs == Runs::Yes ? testing::llama_server_binary() : home / "no-llama-server";
        harness.app.services().manage(
            std::make_shared<engine::SidecarProgram>(engine::SidecarProgram{program, {"--threads", "1"}}));
        harness.app.services().manage(std::make_shared<engine::EmbeddingEngineHandle>(harness.app));
    }

    std::vector<nlohmann::json> switch_events() { return harness.events->payloads("indexing:settings-changed"); }

    // Waits (bounded) for `done`; the worker ends its loop at its next turn.
    template <class Done>
    bool eventually(Done&& done)
    {
        for (int tries = 0; tries < 1500 && !done(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    }

    LogCapture logs;
    TempDir home;
    std::shared_ptr<Database> db;
    std::shared_ptr<IndexingWorker> worker = std::make_shared<IndexingWorker>();
    DispatchHarness harness;
};

TEST_F(SettingsSwitchCommands, KeyValueSettingsAreAnyKeyAndAnyText)
{
    EXPECT_EQ(harness.answer("get_setting", {{"key", "prose_font"}}), nullptr);
    EXPECT_EQ(harness.answer("set_setting", {{"key", "prose_font"}, {"value", "lexend"}}), nullptr);
    EXPECT_EQ(harness.answer("get_setting", {{"key", "prose_font"}}), "lexend");
    EXPECT_EQ(harness.answer("get_setting", {{"key", "Prose_Font"}}), nullptr); // keys are exact

    exec("UPDATE settings SET updated_at = '2000-01-01 00:00:00' WHERE key = 'prose_font'");
    EXPECT_EQ(harness.answer("set_setting", {{"key", "prose_font"}, {"value", "atkinson"}}), nullptr);
    auto found = rows("SELECT value, updated_at FROM settings WHERE key = 'prose_font'");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0][0], "atkinson");
    EXPECT_GT(found[0][1], "2000-01-01 00:00:00");

    // The empty text, as key and as value, differs from no row.
    EXPECT_EQ(harness.answer("set_setting", {{"key", ""}, {"value", ""}}), nullptr);
    EXPECT_EQ(harness.answer("get_setting", {{"key", ""}}), "");
    std::string text = "line one\nline two — ünïcødé ✓ '; DROP TABLE settings; --";
    EXPECT_EQ(harness.answer("set_setting", {{"key", "user_instructions"}, {"value", text}}), nullptr);
    EXPECT_EQ(harness.answer("get_setting", {{"key", "user_instructions"}}), text);

    // The seeded row of the migrations reads like any other.
    EXPECT_EQ(harness.answer("get_setting", {{"key", "migration_doc_identity_v1_markers_cleared"}}), "false");

    // Values are text: the page sends numbers and switches as strings.
    for (nlohmann::json value : {nlohmann::json(5), nlohmann::json(true), nlohmann::json::object()}) {
        auto refused = harness.refusal("set_setting", {{"key", "k"}, {"value", value}});
        EXPECT_NE(refused.find("value"), std::string::npos) << refused;
        EXPECT_NE(refused.find("set_setting"), std::string::npos) << refused;
    }
    EXPECT_EQ(harness.answer("get_setting", {{"key", "k"}}), nullptr);
}

TEST_F(SettingsSwitchCommands, TheSwitchIsOnOnlyForExactlyTrue)
{
    EXPECT_EQ(harness.answer("get_indexing_enabled"), false); // no row
    for (const char* text : {"TRUE", "True", " true", "true ", "1", "yes", "false", ""}) {
        EXPECT_EQ(harness.answer("set_setting", {{"key", "indexing_enabled"}, {"value", text}}), nullptr);
        EXPECT_EQ(harness.answer("get_indexing_enabled"), false) << text;
    }
    EXPECT_EQ(harness.answer("set_setting", {{"key", "indexing_enabled"}, {"value", "true"}}), nullptr);
    EXPECT_EQ(harness.answer("get_indexing_enabled"), true);
    // The generic command only stores: no worker, no event.
    EXPECT_FALSE(worker->is_running());
    EXPECT_TRUE(switch_events().empty());
}

TEST_F(SettingsSwitchCommands, SetIndexingEnabledStartsAndStopsTheWorker)
{
    EXPECT_EQ(harness.answer("set_indexing_enabled", {{"enabled", true}}), nullptr);
    EXPECT_EQ(stored_switch(), "true");
    ASSERT_TRUE(eventually([&] { return worker->is_running(); }));
    EXPECT_EQ(harness.answer("set_indexing_enabled", {{"enabled", true}}), nullptr);
    EXPECT_EQ(switch_events(), (std::vector<nlohmann::json>{true, true}));
    EXPECT_TRUE(logs.contains("Indexing enabled by user, starting worker"));

    EXPECT_EQ(harness.answer("set_indexing_enabled", {{"enabled", false}}), nullptr);
    EXPECT_EQ(stored_switch(), "false");
    EXPECT_FALSE(worker->is_running());
    EXPECT_TRUE(logs.contains("Indexing disabled by user, stopping worker"));
    // The loop ends at its next turn and reports that the worker stopped.
    ASSERT_TRUE(eventually([&] { return !harness.events->payloads("indexing:stats").empty(); }));
    auto stats = harness.events->payloads("indexing:stats");
    EXPECT_EQ(stats.size(), 1u); // one loop ran, however many starts
    EXPECT_EQ(stats[0]["isRunning"], false);
    EXPECT_EQ(stats[0]["totalIndexed"], 0);
    auto lines = logs.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("Indexing worker started") != std::string::npos; }),
              1);

    // Off while stopped: stored and announced, nothing to stop.
    logs.clear();
    EXPECT_EQ(harness.answer("set_indexing_enabled", {{"enabled", false}}), nullptr);
    EXPECT_FALSE(logs.contains("stopping worker"));
    EXPECT_EQ(switch_events().back(), false);

    auto refused = harness.refusal("set_indexing_enabled", {{"enabled", "true"}});
    EXPECT_NE(refused.find("enabled"), std::string::npos) << refused;
}

TEST_F(SettingsSwitchCommands, EnableNeedsAWorkingEmbeddingModel)
{
    // The model is not installed, then installed but its server cannot start: nothing is stored,
    // started or announced.
    harness.app.services().manage(std::make_shared<engine::EmbeddingEngineHandle>(harness.app));
    EXPECT_EQ(harness.refusal("enable_semantic_search"),
              "embedding model 'bge-m3' is not downloaded — open Settings → Models");
    install_default_model(Runs::No);
    EXPECT_EQ(harness.refusal("enable_semantic_search"),
              "The embedding model 'bge-m3' isn't ready. Download it in Settings → Models to enable semantic search.");

    exec("UPDATE embedding_models SET is_default = 0");
    EXPECT_EQ(harness.refusal("enable_semantic_search"), "No default embedding model: Query returned no rows");
    EXPECT_EQ(stored_switch(), "<no row>");
    EXPECT_FALSE(worker->is_running());
    EXPECT_TRUE(switch_events().empty());
}

TEST_F(SettingsSwitchCommands, EnableQueuesWhatIsMissingUnderTheIndexingRoots)
{
    install_default_model(Runs::Yes);
    // Held before its loop ever turns, so that the queue shows what the switch queued and not what
    // the running worker took of it meanwhile (a turn that began before a later pause could still
    // claim a job); a switch that is turned on does not resume it.
    worker->pause();

    // Without roots: switched on, worker started, nothing scheduled.
    EXPECT_EQ(harness.answer("enable_semantic_search"), nlohmann::json::parse(R"({"model":"bge-m3","documentsScheduled":0})"));
    EXPECT_EQ(stored_switch(), "true");
    EXPECT_EQ(switch_events(), std::vector<nlohmann::json>{true});
    ASSERT_TRUE(eventually([&] { return worker->is_running(); }));
    EXPECT_TRUE(worker->is_paused());
    EXPECT_TRUE(logs.contains("Semantic search enabled: model=bge-m3, 0 chunk + 0 embed jobs scheduled"));

    // Two roots, one indexing; documents already in the index under each.
    auto docs = home / "docs";
    auto other = home / "other";
    std::filesystem::create_directories(docs / "sub");
    std::filesystem::create_directories(other);
    home.write("data/settings.yaml", "workspaces:\n  roots:\n    - path: " + docs.string() +
                                         "\n      indexing: true\n    - path: " + other.string() +
                                         "\n      indexing: false\n    - path: " + (home / "gone").string() +
                                         "\n      indexing: true\n");
    auto add = [&](const std::string& id, const std::filesystem::path& path) {
        exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES ('" + id +
             "', '" + path.string() + "', '" + path.filename().string() + "', 'h', '2025-01-01T00:00:00+00:00', 't')");
    };
    add("doc_000000000001", docs / "a.md");
    add("doc_000000000002", docs / "sub" / "b.md");
    add("doc_000000000003", docs / "contract.playbook.md");
    add("doc_000000000004", docs / ".config" / "c.md");
    add("doc_000000000005", other / "d.md");
    add("doc_000000000006", home / "docs-elsewhere" / "e.md"); // a folder that only begins like the root

    EXPECT_EQ(harness.answer("enable_semantic_search")["documentsScheduled"], 2);
    EXPECT_EQ(rows("SELECT document_id, operation, priority, status FROM indexing_queue ORDER BY document_id"),
              (std::vector<std::vector<std::string>>{{"doc_000000000001", "chunk", "0", "pending"},
                                                     {"doc_000000000002", "chunk", "0", "pending"}}));
    // Again: what is already queued is not queued twice.
    EXPECT_EQ(harness.answer("enable_semantic_search")["documentsScheduled"], 0);

    // A chunk without an embedding gets one embed job with the default model.
    exec("UPDATE indexing_queue SET status = 'completed'");
    exec("INSERT INTO chunks (document_id, chunk_index, content, content_hash, start_offset, end_offset) "
         "VALUES ('doc_000000000001', 0, 'text', 'x', 0, 4), ('doc_000000000001', 1, 'more', 'y', 4, 8)");
    EXPECT_EQ(harness.answer("enable_semantic_search")["documentsScheduled"], 1); // b.md again: its job completed
    auto embed = rows("SELECT document_id, model_id FROM indexing_queue WHERE operation = 'embed'");
    EXPECT_EQ(embed, (std::vector<std::vector<std::string>>{{"doc_000000000001", "1"}}));
    EXPECT_TRUE(logs.contains("Semantic search enabled: model=bge-m3, 1 chunk + 1 embed jobs scheduled"));
}

TEST_F(SettingsSwitchCommands, DisableStopsWaitsAndKeepsTheIndex)
{
    install_default_model(Runs::Yes);
    ASSERT_TRUE(harness.call("enable_semantic_search").ok);
    ASSERT_TRUE(eventually([&] { return worker->is_running(); }));

    EXPECT_EQ(harness.answer("disable_semantic_search"), nullptr);
    EXPECT_EQ(stored_switch(), "false");
    EXPECT_FALSE(worker->is_running());
    EXPECT_EQ(switch_events(), (std::vector<nlohmann::json>{true, false}));
    EXPECT_TRUE(logs.contains("Semantic search disabled, stopping worker"));
    EXPECT_TRUE(logs.contains("Semantic search disabled, embeddings preserved"));
    EXPECT_EQ(harness.answer("get_indexing_enabled"), false);

    logs.clear();
    EXPECT_EQ(harness.answer("disable_semantic_search"), nullptr); // not running: nothing to stop
    EXPECT_FALSE(logs.contains("stopping worker"));
    EXPECT_EQ(switch_events().back(), false);
}

TEST_F(SettingsSwitchCommands, AStartBeforeTheLoopNoticedAStopKeepsOneLoop)
{
    ASSERT_TRUE(run_indexing_worker(harness.app, worker));
    worker->stop();
    ASSERT_TRUE(run_indexing_worker(harness.app, worker)); // the loop has not had a turn yet
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(worker->is_running());
    EXPECT_TRUE(harness.events->payloads("indexing:stats").empty()); // the one loop goes on
    worker->stop();
    ASSERT_TRUE(eventually([&] { return !harness.events->payloads("indexing:stats").empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(harness.events->payloads("indexing:stats").size(), 1u);
    wait_for_worker_idle(*worker); // no job in hand: back at once
}

// The root files of an intake, as the workspace scanner will give them.
class ListingIntake final : public DocumentIntake {
public:
    Result<std::vector<std::filesystem::path>> scan_markdown_files(const std::filesystem::path& folder) override
    {
        if (!std::filesystem::exists(folder / "listable"))
            return fail("cannot read ", folder.string());
        return std::vector<std::filesystem::path>{folder / "one.md", folder / "two.md"};
    }
    Result<void> index_document_file(const std::filesystem::path& file) override
    {
        indexed.push_back(file);
        return fail("not indexed"); // an outcome the command drops
    }
    std::vector<std::filesystem::path> indexed;
};

TEST_F(SettingsSwitchCommands, EnableBringsTheRootsFilesIntoTheIndex)
{
    install_default_model(Runs::Yes);
    auto intake = std::make_shared<ListingIntake>();
    harness.app.services().manage<DocumentIntake>(intake);
    auto readable = home / "a";
    auto unreadable = home / "b";
    std::filesystem::create_directories(readable);
    std::filesystem::create_directories(unreadable);
    home.write("a/listable", "");
    home.write("data/settings.yaml", "workspaces:\n  roots:\n    - path: " + unreadable.string() +
                                         "\n      indexing: true\n    - path: " + readable.string() +
                                         "\n      indexing: true\n");
    EXPECT_EQ(harness.answer("enable_semantic_search")["documentsScheduled"], 0);
    auto canonical = std::filesystem::canonical(readable);
    EXPECT_EQ(intake->indexed, (std::vector<std::filesystem::path>{canonical / "one.md", canonical / "two.md"}));
}

} // namespace
} // namespace ostrel
