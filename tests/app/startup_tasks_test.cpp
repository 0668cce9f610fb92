// The jobs start-up leaves running, on a real database in a temporary data folder: the clean-up
// with its staging prune, the indexing task with its statements, and the loops' turns.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/background_tasks.hpp"
#include "app/startup_cleanup.hpp"
#include "app/startup_indexing.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "indexing/indexing_worker.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// The ids differ in their last digits, and kIdC is written in capitals to show that letter case
// does not matter.
constexpr const char* kIdA = "0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01";
constexpr const char* kIdB = "0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a02";
constexpr const char* kIdC = "0B7C6A9E-41D2-4C4E-9A51-2F1D1B0E7A03";
constexpr const char* kIdD = "0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a04";

// Polls the condition every 20 ms, so it must bear being called repeatedly. The steady clock keeps
// the limit independent of changes to the system time.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts, and a zero timeout still checks once.
    return condition();
}

// Gives each test its own folder and app. The database is opened only when a test first asks for
// it, so tests that work on files alone do without one.
class StartupTasksTest : public ::testing::Test {
protected:
    StartupTasksTest()
        : app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {}, home.path())
    {
        std::filesystem::create_directories(home / "data");
    }

    // A staging folder whose modification time is `age` ago (negative: in the future).
    std::filesystem::path staging(const std::string& name, std::chrono::seconds age)
    {
        auto folder = home / "data/import-staging" / name;
        std::filesystem::create_directories(folder);
        home.write("data/import-staging/" + name + "/picture.png", "png");
        // The time is set after the picture is written, because adding an entry to a folder renews
        // the folder's modification time. An age of -3600s gives a time one hour ahead.
        std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - age);
        return folder;
    }

    // The first call opens the database and registers it together with the settings; later calls
    // return the registered one. Tests whose job needs these services must call this, directly or
    // through run_sql, before they run the job.
    Database& database()
    {
        if (!app.services().contains<Database>()) {
            register_vector_extension();
            auto opened = open_database(home / "data/ostrel.db");
            EXPECT_TRUE(opened) << opened.error().message();
            app.services().manage(*opened);
            app.services().manage(std::make_shared<OstrelConfig>(home / "data"));
        }
        return app.services().get<Database>();
    }

    void run_sql(const std::string& sql)
    {
        // The connection is released on return, so the job under test can lock the database
        // afterwards.
        auto connection = database().lock();
        auto done = connection->execute_batch(sql);
        // ASSERT_TRUE leaves only this helper: the calling test is marked as failed but goes on.
        ASSERT_TRUE(done) << done.error().message();
    }

    // Declared before app, because members are initialised in this order and app's paths are built
    // from home. On destruction app goes first, while the folder's object still exists.
    TempDir home;
    App app;
};

TEST_F(StartupTasksTest, StagingFoldersGoOnlyWhenStaleAndUnreferenced)
{
    constexpr auto day = std::chrono::seconds(24 * 60 * 60);
    // The folder keeps ageing while the test runs, so the young side has a margin of 5 seconds.
    // One second is enough beyond the limit, as time only moves that folder further past it.
    auto almost = staging(kIdA, 30 * day - 5s);    // younger than the limit by a moment: stays
    auto stale = staging(kIdB, 30 * day + 1s);     // one second beyond: goes
    auto upper = staging(kIdC, 31 * day);          // an id in capitals is an id too: goes
    auto referenced = staging(kIdD, 90 * day);     // a draft still names it: stays
    auto future = staging("0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a05", -3600s); // modified in the future: stays
    // At 90 days this folder is well past the limit, so only its name keeps it.
    auto stranger = staging("not-an-import-id", 90 * day);                 // never touched

    testing::LogCapture log;
    // The two removed are stale and upper. Of the others, almost and future stay for their age,
    // referenced for its id and stranger for its name.
    EXPECT_EQ(prune_stale_import_staging(home / "data", kStagingMaxAge, {kIdD}), 2u);
    EXPECT_TRUE(std::filesystem::exists(almost));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(upper));
    EXPECT_TRUE(std::filesystem::exists(referenced));
    EXPECT_TRUE(std::filesystem::exists(future));
    EXPECT_TRUE(std::filesystem::exists(stranger));
    EXPECT_TRUE(log.contains("import-staging: unexpected entry "));

    EXPECT_EQ(prune_stale_import_staging(home / "nowhere", kStagingMaxAge, {}), 0u) << "no staging folder, nothing to do";
}

// A staging folder is named by a UUID in any of its text forms, and a draft may hold its id in
// another form than the folder's name: the same UUID keeps its folder whatever the forms.
TEST_F(StartupTasksTest, StagingFoldersOfEveryUuidFormAreMatchedCanonically)
{
    constexpr auto day = std::chrono::seconds(24 * 60 * 60);
    // Each folder in this test is 40 days old, so age cannot be what keeps one of them.
    auto braces = staging("{0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01}", 40 * day);  // kept by its upper-case id
    auto digits = staging("0b7c6a9e41d24c4e9a512f1d1b0e7a02", 40 * day);        // unreferenced: goes
    auto urn = staging("urn:uuid:0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a03", 40 * day); // kept by its braced id
    std::vector<std::filesystem::path> strangers;
    // Near misses: the first ends in "g", which is no hexadecimal digit, and the second has the
    // right length but its last hyphen one place too far along.
    for (const char* name : {"0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a0g", "0b7c6a9e-41d2-4c4e-9a512-f1d1b0e7a01", "notes.txt"})
        strangers.push_back(staging(name, 40 * day));

    // Each reference is written in another form than its folder: capitals without braces for the
    // braced name, and braces for the urn. Only the folder named by bare digits has no reference.
    EXPECT_EQ(prune_stale_import_staging(home / "data", kStagingMaxAge,
                                         {"0B7C6A9E-41D2-4C4E-9A51-2F1D1B0E7A01", "{0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a03}"}),
              1u);
    EXPECT_TRUE(std::filesystem::exists(braces));
    EXPECT_FALSE(std::filesystem::exists(digits));
    EXPECT_TRUE(std::filesystem::exists(urn));
    for (const auto& stranger : strangers)
        EXPECT_TRUE(std::filesystem::exists(stranger)) << stranger;
}

TEST_F(StartupTasksTest, TheCleanUpKeepsStagingFoldersThatDraftsName)
{
    // The import_id column ties a draft to its staging folder. This insert also opens the
    // database, which the clean-up needs.
    run_sql(std::string("INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, content, import_id)"
                        " VALUES ('virtual://draft-1', 'Draft', '', 'md', '/w', 'text', '") + kIdA + "')");
    // 60 * 24h is 60 days for both folders, so the draft's reference is the only difference
    // between them.
    auto named = staging(kIdA, 60 * 24h);
    auto orphan = staging(kIdB, 60 * 24h);
    testing::LogCapture log;
    startup_cleanup_task(app);
    EXPECT_TRUE(std::filesystem::exists(named));
    EXPECT_FALSE(std::filesystem::exists(orphan));
    EXPECT_TRUE(log.contains("ostrel_lib: Startup GC removed 1 stale import staging folder(s)"));
    EXPECT_FALSE(log.contains("Startup GC failed"));
}

// When the drafts' import ids cannot be read, an empty set would make every stale folder look
// unreferenced and delete pictures that live drafts show: the prune is skipped instead.
TEST_F(StartupTasksTest, TheCleanUpKeepsEveryStagingFolderWhenTheReferencesCannotBeRead)
{
    // A missing table makes the read fail, whereas an empty one would give a valid empty set. The
    // folder is old and unreferenced, so only a skipped prune can keep it.
    run_sql("DROP TABLE draft_snapshots");
    auto folder = staging(kIdB, 60 * 24h);
    testing::LogCapture log;
    startup_cleanup_task(app);
    EXPECT_TRUE(std::filesystem::exists(folder));
    EXPECT_TRUE(log.contains("keeping every import staging folder"));
    EXPECT_FALSE(log.contains("stale import staging folder(s)"));
}

TEST_F(StartupTasksTest, UnreadableSettingsLimitTheEvictionAndTheCleanUpGoesOn)
{
    // Called for its effect: it registers the database and the settings service for the clean-up.
    database();
    // The open bracket makes the file invalid YAML. The settings service already exists at this
    // point, so the error shows only if the file is read when the clean-up runs.
    home.write("data/settings.yaml", "workspaces: [unclosed\n");
    testing::LogCapture log;
    startup_cleanup_task(app);
    EXPECT_TRUE(log.contains("ostrel_lib: Startup GC: user config unreadable — skipping external eviction: "));
    EXPECT_FALSE(log.contains("Startup GC failed"));
}

TEST_F(StartupTasksTest, EmbedStatusIsRepairedOnlyForFullyEmbeddedDocuments)
{
    // Chunk 5 of 'half' has no embedding, so that document is incomplete. 'none' has no chunks at
    // all, and a bare test for "no chunk without an embedding" would wrongly count it as complete.
    // 'done' already has its status and must not be counted as repaired. The failed embed job of
    // 'full' does not stop its repair.
    run_sql(R"(
        INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, embed_status) VALUES
            ('full', '/w/full.md', 'full.md', 'h', '2026-01-01', 'Full', 'pending'),
            ('null', '/w/null.md', 'null.md', 'h', '2026-01-01', 'Null', NULL),
            ('half', '/w/half.md', 'half.md', 'h', '2026-01-01', 'Half', 'pending'),
            ('none', '/w/none.md', 'none.md', 'h', '2026-01-01', 'None', 'pending'),
            ('done', '/w/done.md', 'done.md', 'h', '2026-01-01', 'Done', 'embedded');
        INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES
            (1, 'full', 0, 'a', 'h1'), (2, 'full', 1, 'b', 'h2'),
            (3, 'null', 0, 'c', 'h3'),
            (4, 'half', 0, 'd', 'h4'), (5, 'half', 1, 'e', 'h5'),
            (6, 'done', 0, 'f', 'h6');
        INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES
            (1, 1, 'vec_chunks_1024'), (2, 2, 'vec_chunks_768'), (3, 1, 'vec_chunks_1024'), (4, 1, 'vec_chunks_1024'),
            (6, 1, 'vec_chunks_1024');
        INSERT INTO indexing_queue (document_id, operation, status) VALUES
            ('full', 'embed', 'failed'), ('half', 'chunk', 'failed'), ('none', 'chunk', 'pending'), ('half', 'embed', 'completed');
    )");
    auto repaired = repair_embed_status(database());
    ASSERT_TRUE(repaired) << repaired.error().message();
    EXPECT_EQ(*repaired, 2) << "'full' (embedded by two models) and 'null'; not 'half', 'none' or 'done'";
    auto status = [&](const char* id) {
        auto connection = database().lock();
        auto statement = connection->prepare("SELECT embed_status FROM document_index WHERE id = ?1");
        EXPECT_TRUE(statement);
        (void)statement->bind(1, id);
        EXPECT_TRUE(*statement->step());
        // Two layers are unwrapped: the outer value_or covers a failed read, the inner one turns
        // an SQL NULL into the text "NULL". Both cases therefore give the same text.
        return statement->get<std::optional<std::string>>(0).value_or(std::nullopt).value_or("NULL");
    };
    EXPECT_EQ(status("full"), "embedded");
    EXPECT_EQ(status("null"), "embedded");
    EXPECT_EQ(status("half"), "pending");
    EXPECT_EQ(status("none"), "pending");

    auto deleted = delete_failed_jobs(database());
    ASSERT_TRUE(deleted);
    // Two of the four queue rows have failed; the pending and the completed one stay. The second
    // call finds nothing more and returns 0.
    EXPECT_EQ(*deleted, 2);
    EXPECT_EQ(*delete_failed_jobs(database()), 0);
}

TEST_F(StartupTasksTest, IndexingStartsOnlyWhenTheSwitchIsExactlyTrue)
{
    auto worker = std::make_shared<IndexingWorker>();
    struct Case {
        const char* stored; // nullptr: no row
        const char* raw_line;
        bool starts;
    };
    // The case that starts the worker has to be last. The cases share one worker, and once it
    // runs, is_running would stay true in the cases after it.
    const Case cases[] = {
        {nullptr, "indexing_enabled setting raw value: None", false},
        {"TRUE", "indexing_enabled setting raw value: Some(\"TRUE\")", false},
        {"1", "indexing_enabled setting raw value: Some(\"1\")", false},
        {"true", "indexing_enabled setting raw value: Some(\"true\")", true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.raw_line);
        // Removes the row of the previous case, so that the nullptr case really has none and the
        // insert cannot meet an existing key.
        run_sql("DELETE FROM settings WHERE key = 'indexing_enabled'");
        if (each.stored)
            run_sql(std::string("INSERT INTO settings (key, value) VALUES ('indexing_enabled', '") + each.stored + "')");
        // A new capture for each case keeps the lines of an earlier case out of the checks for
        // absent lines.
        testing::LogCapture log;
        startup_indexing_task(app, worker);
        EXPECT_TRUE(log.contains(std::string("ostrel_lib: ") + each.raw_line));
        EXPECT_EQ(log.contains("Indexing disabled (default), worker not started"), !each.starts);
        EXPECT_EQ(log.contains("Indexing enabled, starting background worker"), each.starts);
        EXPECT_EQ(worker->is_running(), each.starts);
    }
    // The last case left the worker running, so it is stopped before the test's database and
    // folder go.
    worker->stop();
}

TEST_F(StartupTasksTest, IndexingQueuesTheMissingJobsUnderIndexingRoots)
{
    std::filesystem::create_directories(home / "ws");
    std::filesystem::create_directories(home / "quiet");
    // canonical resolves links in the temporary folder's path, so that the settings and the
    // document rows use one spelling of each root. It fails on a missing path, hence the folders
    // are created first.
    auto ws = std::filesystem::canonical(home / "ws").string();
    auto quiet = std::filesystem::canonical(home / "quiet").string();
    home.write("data/settings.yaml", "workspaces:\n  roots:\n    - path: " + ws + "\n      indexing: true\n    - path: " + quiet +
                                         "\n      indexing: false\n");
    run_sql("INSERT INTO settings (key, value) VALUES ('indexing_enabled', 'true');"
            "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES"
            " ('in', '" + ws + "/a.md', 'a.md', 'h', '2026-01-01', 'A'),"
            " ('out', '" + quiet + "/b.md', 'b.md', 'h', '2026-01-01', 'B');");
    // Both documents exist only as rows without chunks; no file is written for them. They differ
    // in their root's indexing switch, so that alone decides which one gets a job.
    auto worker = std::make_shared<IndexingWorker>();
    testing::LogCapture log;
    startup_indexing_task(app, worker);
    EXPECT_TRUE(log.contains("ostrel_lib: Scheduled 1 chunk jobs on startup")) << "only the root with indexing on";
    auto connection = database().lock();
    // The whole queue is joined into one text, so a second job would add a comma and fail the
    // comparison. An empty queue gives NULL, which value_or turns into an empty string.
    auto jobs = connection->query_text("SELECT group_concat(document_id || ':' || operation || ':' || priority) FROM indexing_queue");
    ASSERT_TRUE(jobs);
    EXPECT_EQ(jobs->value_or(""), "in:chunk:0");
    worker->stop();
}

// Stands in for the real operations of a prompts reload. A test sets the fields between turns to
// choose which step fails, and reads stored_directives to see what was passed on.
struct PromptsProbe {
    bool changed = true;
    Result<void> reload = ok();
    Result<std::string> directive = std::string("Answer in the document's language.");
    std::vector<std::string> stored_directives;

    // The returned functions hold a pointer to this probe, so it must outlive them. They read the
    // fields when called, not when made.
    PromptsReloadOperations operations()
    {
        // The order is fixed by position: changed, reload, read the directive, store it, count the
        // prompts. exchange reports a change once and clears it, so a test has to set changed
        // again before each turn that should act.
        return {[this] { return std::exchange(changed, false); }, [this] { return reload; }, [this] { return directive; },
                [this](const std::string& text) { stored_directives.push_back(text); }, [] { return std::size_t{42}; }};
    }
};

struct RecordedEvents : EventSink {
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        // Keeps the list whole if events are delivered from several threads.
        std::lock_guard lock(mutex);
        // The payload is stored as plain json, which compares objects without regard to the order
        // of their keys.
        events.emplace_back(event, payload);
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

TEST_F(StartupTasksTest, APromptsReloadSendsItsEventOnlyWhenItWorked)
{
    auto events = std::make_shared<RecordedEvents>();
    app.add_event_sink(events);

    PromptsProbe probe;
    probe.changed = false;
    prompts_reload_turn(app, probe.operations());
    EXPECT_TRUE(events->events.empty()) << "no change, nothing done";

    probe.changed = true;
    probe.reload = fail("prompts.yaml: bad indentation");
    // This capture lasts for the three remaining turns, so its lines add up.
    testing::LogCapture log;
    prompts_reload_turn(app, probe.operations());
    EXPECT_TRUE(log.contains("ostrel_lib: Failed to reload prompts: prompts.yaml: bad indentation"));
    EXPECT_TRUE(events->events.empty());
    EXPECT_TRUE(probe.stored_directives.empty()) << "the directive stays as it was";

    probe.changed = true;
    probe.reload = ok();
    // The reload itself works here and only the directive is missing. The event is still sent, and
    // the stored directive is left alone.
    probe.directive = fail("prompt not registered");
    prompts_reload_turn(app, probe.operations());
    EXPECT_TRUE(log.contains("ostrel_lib: Ostrel language directive unavailable after reload: prompt not registered"));
    ASSERT_EQ(events->events.size(), 1u);
    // The payload is the count that the probe's last operation returns.
    EXPECT_EQ(events->events[0], std::make_pair(std::string("prompts:reloaded"), nlohmann::json(42)));

    probe.changed = true;
    probe.directive = std::string("Answer in French.");
    prompts_reload_turn(app, probe.operations());
    // Exactly one entry after four turns: the idle turn and the two with a failure stored nothing.
    EXPECT_EQ(probe.stored_directives, std::vector<std::string>{"Answer in French."});
    EXPECT_EQ(events->events.size(), 2u);
    EXPECT_TRUE(log.contains("ostrel_lib: Prompts reloaded successfully"));
}

TEST_F(StartupTasksTest, TheKvBackfillReportsWhatItRecorded)
{
    testing::LogCapture log;
    // The number the function returns is the one in the log line. The job does not run within this
    // call, so the test waits for the line.
    start_kv_backfill_job(app, home / "data/models", [](const std::filesystem::path&) { return std::size_t{2}; });
    EXPECT_TRUE(wait_until([&] { return log.contains("ostrel_lib: [engine] recorded the KV shape of 2 installed model(s)"); }));

    // Atomic, because the job may write it on another thread. The job holds it by reference, so
    // the test must not end before the job has used it; the wait for the failure line ensures that
    // when the line appears.
    std::atomic<bool> ran{false};
    // The return type is spelled out because the body only throws, and a deduced type would be
    // void.
    start_kv_backfill_job(app, home / "data/models", [&](const std::filesystem::path&) -> std::size_t {
        ran = true;
        throw std::runtime_error("GGUF header unreadable");
    });
    EXPECT_TRUE(wait_until([&] { return log.contains("kv_backfill_job failed: GGUF header unreadable"); }));
    EXPECT_TRUE(ran.load());
}

} // namespace
} // namespace ostrel
