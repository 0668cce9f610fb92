/*
 * Builds SQLite databases of a requested size for the database benchmarks and keeps them on disk
 * for later runs. A request goes through cached_fixture, which returns an existing file with the
 * matching name or has a fill function write a scratch database and renames it into place. One
 * fill function produces the current schema, the other stops at version 11, and both insert in a
 * single transaction with a fixed random seed. A failure while a database is being filled ends the
 * process, so a half-filled one never gets its final name. copy_database gives a benchmark its own
 * file, leaving the cached one unchanged.
 */
#include "database/bench_fixture.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "database/connection.hpp"
#include "database/migrations/migration_runner.hpp"
#include "database/transaction.hpp"
#include "database/vec_tables.hpp"
#include "database/vector_extension.hpp"
#include "sqlite3.h"

namespace ostrel::bench {

namespace {

// Bump when the generated content changes, so that old cached files are not reused.
constexpr int k_generator_version = 1;
// Length of every generated vector. The SQL texts below spell out vec_chunks_1024, so a change
// here has to reach them too.
constexpr std::uint32_t k_dimensions = 1024;

// Exits without unwinding the callers, so a scratch file stays behind; open_scratch removes it on
// the next run.
[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "bench_database: %s\n", what.c_str());
    std::exit(1);
}

// Moves the value out of a successful result and ends the process on an error. Callers that only
// need the check, such as those around execute(), drop the returned value.
template <class T>
T value_or_die(Result<T> result, const char* what)
{
    if (!result)
        die(std::string(what) + ": " + result.error().message());
    return std::move(*result);
}

void or_die(Result<void> result, const char* what)
{
    if (!result)
        die(std::string(what) + ": " + result.error().message());
}

// Deterministic prose-like text of about `bytes` bytes.
std::string filler_text(std::mt19937_64& random, std::size_t bytes)
{
    static const char* const k_words[] = {"agreement", "party",   "shall",  "notice",    "term",     "the",
                                          "of",        "and",     "payment", "liability", "section",  "within",
                                          "days",      "written", "consent", "governing", "law",      "clause",
                                          "data",      "service", "provider", "customer", "fees",     "renewal"};
    std::string text;
    // The text ends on a whole word and its separator, so it can pass the limit: the longest words
    // have 9 letters and ". " adds 2, which makes at most 10 bytes over. About one word in twelve
    // ends a sentence.
    while (text.size() < bytes) {
        text += k_words[random() % std::size(k_words)];
        text += (random() % 12 == 0) ? ". " : " ";
    }
    return text;
}

// Draws each component from a normal distribution, which favours no direction, then divides by the
// length. Components 3 and 4, for instance, have length 5 and become 0.6 and 0.8.
std::vector<float> random_unit_vector(std::mt19937_64& random)
{
    std::normal_distribution<float> normal;
    std::vector<float> vector(k_dimensions);
    float norm = 0;
    for (float& component : vector) {
        component = normal(random);
        norm += component * component;
    }
    norm = std::sqrt(norm);
    for (float& component : vector)
        component /= norm;
    return vector;
}

// Pads the index to twelve hexadecimal digits, so index 255 gives doc_0000000000ff. Both fill
// functions and the chat messages derive ids here, which lets rows refer to a document by index
// alone.
std::string document_id(std::size_t doc_idx)
{
    char id[32];
    std::snprintf(id, sizeof id, "doc_%012zx", doc_idx);
    return id;
}

// Spreads the notes over 97 folders by remainder: index 100 gives folder-3/note-100.md. Only the
// text is made; no such file is created.
std::string document_path(std::size_t doc_idx)
{
    return "/home/user/workspace/folder-" + std::to_string(doc_idx % 97) + "/note-" + std::to_string(doc_idx) + ".md";
}

std::unique_ptr<Connection> open_scratch(const std::filesystem::path& file)
{
    or_die(register_vector_extension(), "registering sqlite-vec");
    // A leftover from an interrupted run would otherwise be opened again, and its rows would
    // collide with the new ones.
    std::filesystem::remove(file);
    auto connection = value_or_die(Connection::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), "creating the fixture");
    // Without synchronous writes a power loss can corrupt the file, which is acceptable because a
    // scratch file is only renamed once complete. The negative cache size counts KiB, so this is
    // about 250 MiB.
    or_die(connection->execute_batch("PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF; PRAGMA journal_mode = WAL;"
                                     "PRAGMA cache_size = -256000;"),
           "configuring the fixture");
    return connection;
}

void fill_current_version(Connection& connection, const FixtureSize& size)
{
    // The fixed seed repeats the same texts on each generation. Texts and vectors draw from this
    // one generator, so fixtures with and without vectors differ in text after the first chunk.
    std::mt19937_64 random(27);
    or_die(run_migrations(connection), "migrating the fixture");
    auto table = value_or_die(create_vec_table(connection, k_dimensions), "creating the vector table");
    or_die(connection.execute_batch("INSERT OR REPLACE INTO settings (key, value) VALUES ('active_vec_table', 'vec_chunks_1024')"),
           "writing the active table");

    // One transaction spans all rows, which avoids a commit per insert. The inner block destroys
    // the prepared statements before the commit.
    auto transaction = value_or_die(Transaction::begin(connection, TransactionMode::Immediate), "beginning");
    {
        auto document = value_or_die(connection.prepare(
            "INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, tags, "
            "word_count, index_status, embed_status, last_indexed_at, last_embedded_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, '2025-01-01 00:00:00', ?6, '[\"contract\",\"draft\"]', ?7, 'indexed', ?8, "
            "datetime('now'), datetime('now'))"), "preparing");
        auto chunk = value_or_die(connection.prepare(
            "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash, token_count, start_offset, "
            "end_offset, section_path) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '## Terms > ### Payment')"), "preparing");
        auto embedding = value_or_die(connection.prepare(
            "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (?1, 1, 'vec_chunks_1024')"), "preparing");
        auto vector = value_or_die(connection.prepare("INSERT INTO " + table.quoted() + " (chunk_id, embedding) VALUES (?1, ?2)"),
                                   "preparing");
        auto job = value_or_die(connection.prepare(
            "INSERT INTO indexing_queue (document_id, operation, priority, status, model_id, attempts, started_at, completed_at) "
            "VALUES (?1, ?2, 5, 'completed', ?3, 1, datetime('now'), datetime('now'))"), "preparing");

        std::int64_t chunk_id = 0;
        for (std::size_t doc_idx = 0; doc_idx < size.documents; ++doc_idx) {
            std::string id = document_id(doc_idx);
            std::string path = document_path(doc_idx);
            // Integer division shares the chunks out without gaps or overlap, as each range ends
            // where the next begins. With 10 chunks and 3 documents the ranges are 0 to 3, 3 to 6
            // and 6 to 10, the end excluded. Fewer chunks than documents leaves some documents
            // with none.
            std::size_t first = doc_idx * size.chunks / size.documents;
            std::size_t last = (doc_idx + 1) * size.chunks / size.documents;
            or_die(document.bind_all(id, path, path.substr(path.rfind('/') + 1), "sha256:" + std::to_string(doc_idx),
                                     static_cast<std::int64_t>((last - first) * 700), "Note " + std::to_string(doc_idx),
                                     static_cast<std::int64_t>((last - first) * 110),
                                     size.vectors ? "embedded" : "pending"),
                   "binding");
            // The document row precedes the chunks and jobs that carry its id, since foreign keys
            // are enforced on this connection.
            value_or_die(document.execute(), "inserting a document");
            for (std::size_t chunk_idx = first; chunk_idx < last; ++chunk_idx) {
                // Ids count up from 1 across all documents and are bound explicitly, so the
                // embedding and vector rows can name the same chunk without asking SQLite for its
                // last row id.
                ++chunk_id;
                // Offsets restart at 0 for each document and advance by 700, matching the file
                // size bound above: three chunks end at 2100, which is also the size recorded for
                // that document.
                std::int64_t offset = static_cast<std::int64_t>((chunk_idx - first) * 700);
                or_die(chunk.bind_all(chunk_id, id, static_cast<std::int64_t>(chunk_idx - first), filler_text(random, 650),
                                      "h" + std::to_string(chunk_id), 160, offset, offset + 700),
                       "binding");
                value_or_die(chunk.execute(), "inserting a chunk");
                if (size.vectors) {
                    or_die(embedding.bind(1, chunk_id), "binding");
                    value_or_die(embedding.execute(), "inserting an embedding");
                    or_die(vector.bind(1, chunk_id), "binding");
                    or_die(vector.bind_floats(2, random_unit_vector(random)), "binding");
                    value_or_die(vector.execute(), "inserting a vector");
                }
            }
            // The chunk job has no model, so null is bound; the embed job below binds model 1
            // through the same statement.
            or_die(job.bind_all(id, "chunk", std::nullopt), "binding");
            value_or_die(job.execute(), "inserting a job");
            if (size.vectors) {
                or_die(job.bind_all(id, "embed", 1), "binding");
                value_or_die(job.execute(), "inserting a job");
            }
        }

        auto message = value_or_die(connection.prepare(
            "INSERT INTO chat_messages (id, document_id, file_path, role, content, message_type) VALUES (?1, ?2, ?3, ?4, ?5, ?4)"),
            "preparing");
        // The first tenth of the documents get four messages each, alternating user and assistant.
        // 25 documents give 8 messages, for documents 0 and 1; fewer than ten give none.
        for (std::size_t message_idx = 0; message_idx < size.documents / 10 * 4; ++message_idx) {
            std::size_t doc_idx = message_idx / 4;
            or_die(message.bind_all("msg-" + std::to_string(message_idx), document_id(doc_idx), document_path(doc_idx),
                                    message_idx % 2 == 0 ? "user" : "assistant", filler_text(random, 400)),
                   "binding");
            value_or_die(message.execute(), "inserting a message");
        }
    }
    or_die(transaction.commit(), "committing the fixture");
    // Moves the committed pages from the write-ahead log into the database file and empties the
    // log.
    or_die(connection.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpointing");
}

// Fills the tables in their version 7 form and migrates afterwards, so the rows have passed
// through migrations 8 to 11 as older data would. It writes no vectors and ignores that flag.
void fill_version_11(Connection& connection, const FixtureSize& size)
{
    std::mt19937_64 random(11);
    // Documents are inserted at version 7, so that migration 8 copies them into the file-first index.
    or_die(run_migrations_to(connection, 7), "migrating the fixture to 7");
    auto transaction = value_or_die(Transaction::begin(connection, TransactionMode::Immediate), "beginning");
    {
        auto document = value_or_die(connection.prepare(
            "INSERT INTO documents (id, title, content, file_path, file_hash, last_synced_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"), "preparing");
        auto chunk = value_or_die(connection.prepare(
            "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash, token_count) VALUES (?1, ?2, ?3, ?4, ?5, 160)"),
            "preparing");
        auto job = value_or_die(connection.prepare(
            "INSERT INTO indexing_queue (document_id, operation, status, model_id) VALUES (?1, 'embed', 'completed', 1)"),
            "preparing");
        std::int64_t chunk_id = 0;
        for (std::size_t doc_idx = 0; doc_idx < size.documents; ++doc_idx) {
            std::string id = document_id(doc_idx);
            or_die(document.bind_all(id, "Note " + std::to_string(doc_idx), filler_text(random, 2000), document_path(doc_idx),
                                     "sha256:" + std::to_string(doc_idx)),
                   "binding");
            value_or_die(document.execute(), "inserting a document");
            std::size_t first = doc_idx * size.chunks / size.documents;
            std::size_t last = (doc_idx + 1) * size.chunks / size.documents;
            for (std::size_t chunk_idx = first; chunk_idx < last; ++chunk_idx) {
                ++chunk_id;
                or_die(chunk.bind_all(chunk_id, id, static_cast<std::int64_t>(chunk_idx - first), filler_text(random, 650),
                                      "h" + std::to_string(chunk_id)),
                       "binding");
                value_or_die(chunk.execute(), "inserting a chunk");
            }
            or_die(job.bind(1, id), "binding");
            value_or_die(job.execute(), "inserting a job");
        }
    }
    or_die(transaction.commit(), "committing the fixture");
    or_die(run_migrations_to(connection, 11), "migrating the fixture to 11");
    or_die(connection.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpointing");
}

// The file name is the whole cache key. Kind v27 with 100 documents, 2000 chunks and vectors gives
// v27-g1-100docs-2000chunks-vectors.db. An existing file is returned unopened, so a changed fill
// function needs a new generator version to take effect.
template <class Fill>
std::filesystem::path cached_fixture(const std::string& kind, const FixtureSize& size, Fill fill)
{
    auto folder = fixture_cache_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        die("cannot create " + folder.string() + ": " + error.message());
    auto name = kind + "-g" + std::to_string(k_generator_version) + "-" + std::to_string(size.documents) + "docs-"
                + std::to_string(size.chunks) + "chunks" + (size.vectors ? "-vectors" : "") + ".db";
    auto file = folder / name;
    if (std::filesystem::exists(file))
        return file;

    std::fprintf(stderr, "bench_database: generating %s (once)...\n", file.c_str());
    // The scratch file sits in the same folder as the result, because a rename cannot cross file
    // systems.
    auto scratch = folder / (name + ".tmp");
    {
        auto connection = open_scratch(scratch);
        fill(*connection, size);
        // Leaving WAL mode folds the log into the database and deletes it, so the single file
        // renamed below holds everything. The block closes the connection before that rename.
        or_die(connection->execute_batch("PRAGMA journal_mode = DELETE"), "leaving WAL");
    }
    std::filesystem::rename(scratch, file);
    return file;
}

} // namespace

// Takes the first variable that is set and not empty: OSTREL_BENCH_CACHE is used exactly as given,
// while the cache and home folders get a subfolder. Without HOME the base is /tmp.
std::filesystem::path fixture_cache_folder()
{
    if (const char* explicit_folder = std::getenv("OSTREL_BENCH_CACHE"); explicit_folder && *explicit_folder)
        return explicit_folder;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::filesystem::path(cache) / "ostrel-bench" / "database";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / ".cache" / "ostrel-bench" / "database";
}

std::filesystem::path current_version_fixture(const FixtureSize& size)
{
    return cached_fixture("v27", size, fill_current_version);
}

std::filesystem::path version_11_fixture(const FixtureSize& size)
{
    // Clearing the flag keeps "-vectors" out of the name, so requests that differ only in it share
    // one file.
    FixtureSize without_vectors = size;
    without_vectors.vectors = false;
    return cached_fixture("v11", without_vectors, fill_version_11);
}

void copy_database(const std::filesystem::path& source, const std::filesystem::path& target)
{
    // A log left from an earlier copy belongs to other contents, and SQLite could try to apply it
    // to the new file. No connection may have the target open during the copy.
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(target.string() + suffix);
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
}

} // namespace ostrel::bench
