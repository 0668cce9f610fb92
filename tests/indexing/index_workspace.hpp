#pragma once

// A workspace for the document indexing, maintenance and embed-on-open tests: a real database file
// opened and migrated as start-up does, an indexing root in settings.yaml, document files with
// their index rows, the indexing and semantic search commands behind the dispatcher, the real
// worker with its pauses shrunk, and on request the build's llama-server on the tiny
// random-weight model (64-wide vectors) as the default embedding model "tiny-embed" (row 3).

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "commands/indexing.hpp"
#include "commands/semantic_search.hpp"
#include "database/database.hpp"
#include "embeddings/active_vec_table.hpp"
#include "engine/embedding_server.hpp"
#include "engine/sidecar_program.hpp"
#include "indexing/indexing_worker.hpp"
#include "platform/child_process.hpp"
#include "secrets/dispatch_harness.hpp"
#include "settings/ostrel_config.hpp"
#include "support/database_probe.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::testing {

inline constexpr WorkerTimings kQuickWorker{
    .idle_poll = std::chrono::milliseconds(20),
    .between_jobs = std::chrono::milliseconds(1),
    .paused_poll = std::chrono::milliseconds(5),
    .claim_error_pause = std::chrono::milliseconds(5),
    .model_not_ready = std::chrono::milliseconds(1),
    .backoff_second = std::chrono::milliseconds(1),
};

class IndexWorkspace : public ::testing::Test {
protected:
    IndexWorkspace() : harness(AppPaths{home / "data", home / "config", ""})
    {
        require_vector_extension();
        std::filesystem::create_directories(home / "data");
        std::filesystem::create_directories(home / "ws");
        root = std::filesystem::canonical(home / "ws");
        db = open_or_die(home / "data" / "ostrel.db");
        harness.app.services().manage(db);
        harness.app.services().manage(worker);
        harness.app.services().manage(std::make_shared<OstrelConfig>(new_app_config(home / "data")));
        harness.bind(bind_indexing_commands);
        harness.bind(bind_semantic_search_commands);
        home.write("data/settings.yaml", "workspaces:\n  roots:\n    - path: \"" + root.string() + "\"\n      indexing: true\n");
    }

    ~IndexWorkspace() override
    {
        if (worker->stop()) {
            EXPECT_TRUE(eventually([&] { return logs.contains("Indexing worker stopped"); }));
        }
        platform::kill_all_children();
    }

    // Polls every 10 ms for up to 60 s; a bound for a wait, not a claim about speed.
    template <class Condition>
    static bool eventually(Condition condition)
    {
        for (int tries = 0; tries < 6000 && !condition(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    }

    void switch_indexing_on() { exec(*db, "INSERT OR REPLACE INTO settings (key, value) VALUES ('indexing_enabled', 'true')"); }

    void use_tiny_embedding_model()
    {
        install_tiny_model(home / "data" / "models", TinyModelInstall{.id = "tiny-embed"});
        harness.app.services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{llama_server_binary(), {"--threads", "1"}}));
        harness.app.services().manage(std::make_shared<engine::EmbeddingEngineHandle>(harness.app));
        exec(*db, "UPDATE embedding_models SET is_default = 0;"
                  "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) "
                  "VALUES (3, 'tiny-embed', 'llamacpp', 64, 1, 1)");
        ASSERT_TRUE(embeddings::create_vec_table_for_model(*db, 64));
    }

    // A document file in the workspace root and its index row; gives the file's path as stored.
    std::string add_document(const std::string& id, const std::string& name, const std::string& text,
                             const std::string& title = "Notes")
    {
        const std::string path = (root / name).string();
        write_document(name, text);
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES ('" +
                      id + "', '" + path + "', '" + name + "', 'h', '2026-01-01', '" + title + "')");
        return path;
    }
    void write_document(const std::string& name, const std::string& text) { home.write("ws/" + name, text); }

    std::size_t log_count(const std::string& text) const
    {
        std::size_t count = 0;
        for (const auto& line : logs.lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    LogCapture logs;
    TempDir home;
    DispatchHarness harness;
    std::filesystem::path root;
    std::shared_ptr<Database> db;
    std::shared_ptr<IndexingWorker> worker = std::make_shared<IndexingWorker>(kQuickWorker);
};

} // namespace ostrel::testing
