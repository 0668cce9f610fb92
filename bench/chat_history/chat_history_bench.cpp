// The chat history's reads against the size of the stored chats.
//
// - ListChat/Command: `get_chat_messages` through the dispatcher for one document with 10,000
//   messages (2 KB of text and a 5 KB result each): decoding, the listing and the page's JSON.
// - ListChat/Listing: the listing alone (`query_chat_messages`): the statement under the database
//   lock, then the JSON columns parsed after it is given back.
// - ListChat/BareSql: the same statement stepped with every column read as text and nothing
//   parsed: the floor SQLite sets.
// - Search/<query>/Search and Search/<query>/BareSql: `search_chat_message_rows` over 200,000
//   messages in 2,000 documents, against the bare FTS5 statement. "common" matches one message in
//   ten, "rare" twenty messages in all; "in_document" is the common word within one document.
//
// The counter lock_held_ms is the longest time a probe thread, taking the database lock over and
// over as another command would, waited for it during one iteration: the time the operation holds
// the lock, as every other database command feels it.
//
// The databases are built once per run in a temporary folder (about 200 MB, a minute or so) and
// removed at the end. Times are with the file in the page cache.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <atomic>

#include <benchmark/benchmark.h>

#include "app/dispatcher.hpp"
#include "chat_history/chat_message_search.hpp"
#include "chat_history/chat_message_store.hpp"
#include "commands/chat_history.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;
namespace chat = chat_history;

constexpr std::size_t kLongChat = 10'000;
constexpr std::size_t kSearchMessages = 200'000;
constexpr std::size_t kSearchDocuments = 2'000;

const fs::path& scratch_folder()
{
    static const fs::path folder = [] {
        auto path = fs::temp_directory_path() / ("ostrel-bench-chat-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::string words(std::mt19937& random, std::size_t bytes)
{
    static const char* const vocabulary[] = {"contract", "clause",  "party",  "notice", "term",   "payment",
                                             "liability", "review", "draft", "period", "section", "schedule",
                                             "consent",  "breach",  "renewal", "agreement"};
    std::string text;
    while (text.size() < bytes) {
        text += vocabulary[random() % std::size(vocabulary)];
        text += ' ';
    }
    return text;
}

chat::ChatMessageRecord record(std::size_t msg_idx, const std::string& document_id, std::string content,
                               std::size_t result_bytes, std::mt19937& random)
{
    chat::ChatMessageRecord message;
    char created[40];
    std::snprintf(created, sizeof created, "2024-05-01T10:%02zu:%02zu.%03zuZ", msg_idx / 60000 % 60,
                  msg_idx / 1000 % 60, msg_idx % 1000);
    message.id = "msg_" + std::to_string(msg_idx);
    message.document_id = document_id;
    message.message_type = msg_idx % 2 == 0 ? "user" : "text_result";
    message.created_at = created;
    message.content = std::move(content);
    message.source = nlohmann::json{{"type", msg_idx % 2 == 0 ? "user" : "assistant"}};
    message.status = "completed";
    message.file_path = "/w/" + document_id + ".md";
    if (result_bytes > 0)
        message.result_data = nlohmann::json{{"textResult", {{"text", words(random, result_bytes)}}}};
    return message;
}

void fill(Database& db, std::size_t count, const std::function<chat::ChatMessageRecord(std::size_t)>& make)
{
    std::vector<chat::ChatMessageRecord> batch;
    for (std::size_t msg_idx = 0; msg_idx < count; ++msg_idx) {
        batch.push_back(make(msg_idx));
        if (batch.size() == 1000 || msg_idx + 1 == count) {
            if (auto stored = chat::store_chat_messages(db, batch); !stored)
                std::abort();
            batch.clear();
        }
    }
}

std::shared_ptr<Database> open_fresh(const std::string& name)
{
    log::init_from_environment(); // OSTREL_LOG=warn keeps the database's start-up lines out
    (void)register_vector_extension();
    auto opened = open_database(scratch_folder() / name);
    if (!opened)
        std::abort();
    return *opened;
}

Database& long_chat_database()
{
    static const std::shared_ptr<Database> db = [] {
        auto opened = open_fresh("long-chat.db");
        std::mt19937 random(7);
        fill(*opened, kLongChat, [&](std::size_t msg_idx) { return record(msg_idx, "doc_long", words(random, 2048), 5120, random); });
        return opened;
    }();
    return *db;
}

Database& search_database()
{
    static const std::shared_ptr<Database> db = [] {
        auto opened = open_fresh("search.db");
        std::mt19937 random(11);
        fill(*opened, kSearchMessages, [&](std::size_t msg_idx) {
            std::string content = words(random, 300);
            if (msg_idx % 10 == 0)
                content += " indemnity";
            if (msg_idx % (kSearchMessages / 20) == 7)
                content += " zeppelin";
            return record(msg_idx, "doc_" + std::to_string(msg_idx % kSearchDocuments), std::move(content), 200, random);
        });
        return opened;
    }();
    return *db;
}

// Takes the lock again and again on a thread of its own and keeps the longest wait since the last
// `take_longest_wait`.
class LockProbe {
public:
    explicit LockProbe(Database& db) : m_thread([this, &db] { run(db); }) {}
    ~LockProbe()
    {
        m_running = false;
        m_thread.join();
    }
    double take_longest_wait_ms() { return static_cast<double>(m_longest_ns.exchange(0)) / 1e6; }

private:
    void run(Database& db)
    {
        while (m_running) {
            const auto start = std::chrono::steady_clock::now();
            { auto locked = db.lock(); }
            const auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
            auto longest = m_longest_ns.load();
            while (waited > longest && !m_longest_ns.compare_exchange_weak(longest, waited)) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    std::atomic<bool> m_running{true};
    std::atomic<std::int64_t> m_longest_ns{0};
    std::thread m_thread;
};

// Runs `body` once per iteration and reports the longest lock wait of the probe, averaged.
template <class Body>
void with_lock_probe(benchmark::State& state, Database& db, Body&& body)
{
    LockProbe probe(db);
    double total_ms = 0;
    for (auto _ : state) {
        probe.take_longest_wait_ms();
        body();
        total_ms += probe.take_longest_wait_ms();
    }
    state.counters["lock_held_ms"] = total_ms / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The bare statement: every selected column read as text, nothing parsed.
std::size_t step_bare(Database& db, const std::string& sql, const std::vector<std::string>& values, std::int64_t limit)
{
    auto locked = db.lock();
    auto statement = locked->prepare(sql).value();
    int index = 0;
    for (const auto& value : values)
        (void)statement.bind(++index, value);
    if (limit != 0)
        (void)statement.bind(++index, limit);
    std::size_t rows = 0;
    std::size_t bytes = 0;
    while (statement.step().value()) {
        for (int column = 0; column < statement.column_count(); ++column)
            bytes += statement.converted_text(column).size();
        ++rows;
    }
    benchmark::DoNotOptimize(bytes);
    return rows;
}

void ListChatCommand(benchmark::State& state)
{
    auto& db = long_chat_database();
    App app(std::make_unique<QueueMainLoop>(), AppPaths{}, {}, fs::current_path());
    app.services().manage(std::shared_ptr<Database>(&db, [](Database*) {}));
    CommandHandlers handlers;
    bind_chat_history_commands(handlers);
    Dispatcher dispatcher(app, std::move(handlers));
    for (auto _ : state) {
        std::promise<std::size_t> answered;
        Invocation invocation;
        invocation.name = "get_chat_messages";
        invocation.payload = nlohmann::ordered_json{{"documentId", "doc_long"}};
        invocation.responder = std::make_shared<Responder>(
            [&answered](bool ok, const auto& value) { answered.set_value(ok ? value.size() : 0); });
        dispatcher.handle(std::move(invocation));
        if (answered.get_future().get() != kLongChat)
            state.SkipWithError("the listing was short");
    }
}

void ListChatListing(benchmark::State& state)
{
    auto& db = long_chat_database();
    with_lock_probe(state, db, [&] {
        auto listed = chat::query_chat_messages(db, {"doc_long", std::nullopt}, std::nullopt);
        if (!listed || listed->size() != kLongChat)
            state.SkipWithError("the listing failed or was short");
        benchmark::DoNotOptimize(listed->data());
    });
}

void ListChatBareSql(benchmark::State& state)
{
    auto& db = long_chat_database();
    const std::string sql = "SELECT id, document_id, message_type, source, created_at, content, result_data, tool_calls, "
                            "input_context, status, is_active, annotation_count, file_path, thinking, attachments FROM "
                            "chat_messages WHERE document_id = ?1 ORDER BY created_at ASC";
    with_lock_probe(state, db, [&] {
        if (step_bare(db, sql, {"doc_long"}, 0) != kLongChat)
            state.SkipWithError("the listing was short");
    });
}

struct SearchCase {
    const char* query;
    std::optional<std::string> document_id;
};

SearchCase search_case(int which)
{
    switch (which) {
    case 0: return {"indemnity", std::nullopt};
    case 1: return {"zeppelin", std::nullopt};
    default: return {"indemnity", "doc_0"};
    }
}

void SearchOperation(benchmark::State& state, int which)
{
    auto& db = search_database();
    const auto search = search_case(which);
    with_lock_probe(state, db, [&] {
        auto hits = chat::search_chat_message_rows(db, search.query, search.document_id, std::nullopt);
        if (!hits || hits->empty())
            state.SkipWithError("the search failed or found nothing");
        benchmark::DoNotOptimize(hits->data());
    });
}

void SearchBareSql(benchmark::State& state, int which)
{
    auto& db = search_database();
    const auto search = search_case(which);
    const std::string sql = std::string("SELECT m.id, m.document_id, m.message_type, m.source, m.created_at, m.content, "
                                        "m.result_data, m.tool_calls, m.input_context, m.status, m.is_active, "
                                        "m.annotation_count, m.file_path, m.thinking, m.attachments, fts.rank FROM "
                                        "chat_messages_fts fts JOIN chat_messages m ON m.rowid = fts.rowid WHERE "
                                        "chat_messages_fts MATCH ?1") +
                            (search.document_id ? " AND m.document_id = ?2" : "") + " ORDER BY fts.rank LIMIT " +
                            (search.document_id ? "?3" : "?2");
    std::vector<std::string> values{search.query};
    if (search.document_id)
        values.push_back(*search.document_id);
    with_lock_probe(state, db, [&] {
        if (step_bare(db, sql, values, chat::kDefaultSearchLimit) == 0)
            state.SkipWithError("the search found nothing");
    });
}

BENCHMARK(ListChatCommand)->Name("ListChat/Command")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListChatListing)->Name("ListChat/Listing")->Unit(benchmark::kMillisecond);
BENCHMARK(ListChatBareSql)->Name("ListChat/BareSql")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchOperation, common, 0)->Name("Search/common/Search")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchBareSql, common, 0)->Name("Search/common/BareSql")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchOperation, rare, 1)->Name("Search/rare/Search")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchBareSql, rare, 1)->Name("Search/rare/BareSql")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchOperation, in_document, 2)->Name("Search/in_document/Search")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchBareSql, in_document, 2)->Name("Search/in_document/BareSql")->Unit(benchmark::kMillisecond);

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
