/*
 * Builds databases of past schema versions by migrating one scratch file step by step and adding,
 * after each step, rows, a vector table and vectors that suit that version. A cache that lives for
 * the whole test program owns the scratch file and keeps a snapshot after each step, so a version
 * costs its migration once however many tests ask for it. build_database_at_version is the only
 * entry point: it asks the cache for a snapshot, which may first advance the scratch file, and
 * copies it to the caller's path. Tests therefore change their own copy and can't disturb each
 * other.
 */
#include "database/old_version_fixture.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/migrations/migration_runner.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

namespace {

// Rows written by the builds of each schema version, inserted right after its migration. Ids and
// paths are the ones the upgrade tests look for.
const std::map<int, std::string>& rows_by_version()
{
    // Each script sees the schema of its own version and the rows of the earlier ones, already
    // rewritten by the migrations between. Chunk 7, added at 12, refers to the document added at
    // 8, so entries can't be moved to a lower version freely. Versions without an entry, such as
    // 9, 16 and 21, add no rows. The upgrade and failure tests spell out many of these ids and
    // values, so a change here has to be matched there.
    static const std::map<int, std::string> rows = {
        {1, R"sql(
INSERT INTO documents (id, title, content, created_at, updated_at) VALUES
    ('doc_00000000000a', 'Legacy note', 'Body of the legacy note', '2023-01-01 10:00:00', '2023-01-02 10:00:00');
INSERT INTO documents (id, title, content, created_at, updated_at, deleted_at) VALUES
    ('doc_00000000000b', 'Deleted note', 'Gone', '2023-01-01 10:00:00', '2023-01-03 10:00:00', '2023-01-04 10:00:00');
INSERT INTO sections (id, document_id, title, content, section_type, position) VALUES
    ('sec_a1', 'doc_00000000000a', 'Intro', 'Hello', 'heading', 0),
    ('sec_a2', 'doc_00000000000a', '', 'A paragraph', 'paragraph', 1),
    ('sec_a3', 'doc_00000000000a', NULL, 'int main() {}', 'code', 2),
    ('sec_b1', 'doc_00000000000b', 'Old', '- item', 'list', 0);
INSERT INTO tags (id, name, color) VALUES ('tag_legal', 'legal', '#aa0000');
INSERT INTO document_tags (document_id, tag_id) VALUES ('doc_00000000000a', 'tag_legal'), ('doc_00000000000b', 'tag_legal');
INSERT INTO messages (id, document_id, role, content) VALUES
    ('msg_a1', 'doc_00000000000a', 'user', 'What does it say?'),
    ('msg_b1', 'doc_00000000000b', 'assistant', 'It is gone'),
    ('msg_free', NULL, 'user', 'A message without a document');
INSERT INTO settings (key, value) VALUES ('theme', 'dark');
)sql"},
        {2, R"sql(
INSERT INTO embeddings (id, document_id, section_id, embedding, model, dimensions) VALUES
    ('emb_a1', 'doc_00000000000a', 'sec_a1', '[0.1,0.2]', 'old-model', 2);
)sql"},
        {3, R"sql(
INSERT INTO blocks (id, document_id, parent_id, block_type, content, position, depth) VALUES
    ('blk_child', 'doc_00000000000a', 'sec_a1', 'text', 'Nested', 0, 1);
)sql"},
        {4, "UPDATE blocks SET description = 'the intro' WHERE id = 'sec_a1';"},
        {5, R"sql(
INSERT INTO documents (id, title, content, file_path, file_hash, last_synced_at, category) VALUES
    ('doc_00000000000c', 'Contract', 'Terms', '/home/user/notes/contract.md', 'sha256:c', '2023-02-01 09:00:00', 'legal'),
    ('doc_00000000000d', 'Playbook', 'Positions', '/home/user/notes/nda.playbook.md', 'sha256:d', NULL, NULL);
INSERT INTO document_tags_new (document_id, tag) VALUES ('doc_00000000000c', 'contract');
INSERT INTO embedding_chunks (id, document_id, block_id, chunk_index, content) VALUES
    ('ec_1', 'doc_00000000000a', 'sec_a2', 0, 'A paragraph');
INSERT INTO file_sync_status (file_path, document_id, file_hash, file_modified_at) VALUES
    ('/home/user/notes/contract.md', 'doc_00000000000c', 'sha256:c', '2023-02-01 09:00:00');
)sql"},
        {6, R"sql(
INSERT INTO documents (id, title, content, file_path) VALUES
    ('doc_00000000000e', 'Shouting playbook', 'Loud', '/home/user/notes/LOUD.PLAYBOOK.MD'),
    ('doc_00000000000f', 'Hidden file', 'Dot', '/home/user/notes/.playbook.md');
)sql"},
        {7, R"sql(
INSERT INTO embedding_models (id, name, provider, dimensions, is_default) VALUES
    (3, 'text-embedding-3-small', 'openai', 1536, 0);
INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES
    (1, 'doc_00000000000a', 0, 'Hello', 'h1'),
    (2, 'doc_00000000000a', 1, 'A paragraph', 'h2'),
    (3, 'doc_00000000000c', 0, 'Terms', 'h3'),
    (4, 'doc_00000000000d', 0, 'Positions', 'h4'),
    (5, 'doc_00000000000b', 0, 'Gone', 'h5'),
    (9, 'doc_00000000000e', 0, 'Loud', 'h9'),
    (10, 'doc_00000000000f', 0, 'Dot', 'h10');
INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES
    (1, 1, 'vec_chunks_768'), (3, 1, 'vec_chunks_768'), (3, 3, 'vec_chunks_1536');
INSERT INTO indexing_queue (document_id, operation, status, model_id) VALUES
    ('doc_00000000000a', 'chunk', 'completed', NULL),
    ('doc_00000000000a', 'embed', 'completed', 1),
    ('doc_00000000000c', 'embed', 'pending', 3),
    ('doc_00000000000b', 'chunk', 'pending', NULL);
)sql"},
        {8, R"sql(
INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, tags, block_count) VALUES
    ('doc_000000000010', '/home/user/notes/fresh.md', 'fresh.md', 'sha256:10', '2023-03-01 00:00:00', 'Fresh', '["a","b"]', 3);
INSERT INTO chat_messages (id, file_path, role, content) VALUES
    ('chat_v8', '/home/user/notes/fresh.md', 'user', 'hello fresh');
INSERT INTO chunks (id, document_id, chunk_index, content, content_hash, file_path) VALUES
    (6, 'doc_00000000000c', 1, 'More terms', 'h6', '/home/user/notes/contract.md');
)sql"},
        {10, R"sql(
INSERT INTO request_cost_log (document_id, provider, model, input_tokens, output_tokens, estimated_cost_usd) VALUES
    ('doc_00000000000c', 'cloud', 'claude', 100, 20, 0.01);
)sql"},
        {11, R"sql(
INSERT INTO request_cost_log (provider, model, routed_tier, routing_reason, user_model_override) VALUES
    ('local', 'qwen', 'small', 'short prompt', 1);
)sql"},
        {12, R"sql(
INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES
    (7, 'doc_000000000010', 0, 'Fresh text', 'h7');
INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (7, 1, 'vec_chunks_768');
INSERT INTO indexing_queue (document_id, operation, status, model_id) VALUES
    ('doc_000000000010', 'embed', 'failed', 1);
)sql"},
        {13, R"sql(
INSERT INTO chat_messages (id, file_path, role, content, document_id, message_type, status) VALUES
    ('chat_v13', '/home/user/notes/fresh.md', 'assistant', 'typed reply', 'doc_000000000010', 'assistant', 'completed');
)sql"},
        {14, R"sql(
INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES
    (8, 'doc_000000000010', 0, 'Same position', 'h8');
)sql"},
        {15, R"sql(
INSERT INTO indexing_queue (document_id, operation, status, model_id) VALUES
    ('doc_000000000010', 'embed', 'pending', 2);
)sql"},
        {17, "UPDATE chat_messages SET thinking = 'hmm' WHERE id = 'chat_v13';"},
        {18, R"sql(
INSERT INTO chat_messages (id, document_id, file_path, role, content, message_type) VALUES
    ('chat_v18', 'doc_000000000010', '/home/user/notes/fresh.md', 'user', 'kept after the reset', 'user');
)sql"},
        {19, "UPDATE document_index SET word_count = 42 WHERE id = 'doc_000000000010';"},
        {20, R"sql(
INSERT INTO acceptances (document_id, document_version, accepted_at, locale, app_version, os_platform,
                         device_id_hash, acceptance_method) VALUES
    ('tos', '2.9.3', '2024-05-01T10:00:00+00:00', 'en', '1.6.0', 'linux', 'abc', 'modal_initial');
)sql"},
        {22, R"sql(
INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES
    (7, 1, 'vec_chunks_1024'), (4, 1, 'vec_chunks_1024');
INSERT INTO indexing_queue (document_id, operation, status, model_id) VALUES
    ('doc_000000000010', 'embed', 'completed', 1);
)sql"},
        {23, "UPDATE document_index SET last_accessed = '2024-06-01 00:00:00' WHERE id = 'doc_000000000010';"},
        {24, R"sql(
INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, content) VALUES
    ('virtual://draft-1', 'Draft', '', 'md', '/home/user/notes', 'draft text');
)sql"},
        {25, "UPDATE chat_messages SET attachments = '[]' WHERE id = 'chat_v18';"},
        {26, "UPDATE draft_snapshots SET import_id = '0b0f3c1e-9a4e-4d7a-9a51-3f1f6f0e2b7c' WHERE virtual_path = 'virtual://draft-1';"},
    };
    return rows;
}

// What the builds of the version did at open: create the default model's vector table.
void set_up_vector_table(Connection& connection, int version)
{
    // IF NOT EXISTS lets this run after every migration on the same file. The switch at 22 has to
    // agree with the table names that the rows and vectors of each version use.
    if (version < 22)
        exec(connection, "CREATE VIRTUAL TABLE IF NOT EXISTS vec_chunks_768 USING vec0("
                         "chunk_id INTEGER PRIMARY KEY, embedding FLOAT[768] distance_metric=cosine)");
    else
        exec(connection, "CREATE VIRTUAL TABLE IF NOT EXISTS \"vec_chunks_1024\" USING vec0("
                         "chunk_id INTEGER PRIMARY KEY, embedding FLOAT[1024] distance_metric=cosine)");
}

void insert_vectors_of_version(Connection& connection, int version)
{
    // The chunk ids repeat those the same version's script puts in chunk_embeddings: 1 and 3 at
    // version 7, 7 at version 12, 7 and 4 at version 22. The row for chunk 3 that names
    // vec_chunks_1536 has no vector, because that table is not created here.
    if (version == 7) {
        insert_vector(connection, "vec_chunks_768", 1, unit_vector(768, 1));
        insert_vector(connection, "vec_chunks_768", 3, unit_vector(768, 3));
    } else if (version == 12) {
        insert_vector(connection, "vec_chunks_768", 7, unit_vector(768, 7));
    } else if (version == 22) {
        insert_vector(connection, "vec_chunks_1024", 7, unit_vector(1024, 7));
        // Chunk 4 belongs to a playbook, so migration 27 removes the chunk while this vector stays
        // behind; the upgrade test expects to find it.
        insert_vector(connection, "vec_chunks_1024", 4, unit_vector(1024, 4));
    }
}

// Every version is built once per test program, one after the other on the same file, with a copy
// kept of each; tests get a copy of the copy.
class FixtureCache {
public:
    // The cache is created on first use and destroyed at program exit, so its snapshots stay
    // available to tests in every suite of the program.
    static FixtureCache& instance()
    {
        static FixtureCache cache;
        return cache;
    }

    std::filesystem::path file_at(int version)
    {
        // Only the missing steps are run, whatever order tests ask in. With m_built at 17, a
        // request for 21 runs steps 18 to 21; a later request for 7 skips the loop and returns the
        // snapshot made on the way.
        while (m_built < version) {
            int step = m_built + 1;
            auto migrated = run_migrations_to(*m_connection, step);
            if (!migrated) {
                // ADD_FAILURE is used because the ASSERT macros need a function that returns void.
                // The empty path tells the caller to stop, and m_built stays where it was, so the
                // next request tries the same step again.
                ADD_FAILURE() << migrated.error().message();
                return {};
            }
            // The order matters: the migration gives the schema that the rows need, and the vector
            // table has to exist before vectors go into it.
            set_up_vector_table(*m_connection, step);
            auto rows = rows_by_version().find(step);
            if (rows != rows_by_version().end())
                exec(*m_connection, rows->second);
            insert_vectors_of_version(*m_connection, step);
            // No transaction is open and the journal is a rollback journal: the file is complete.
            std::filesystem::copy_file(m_folder / "work.db", copy_of(step));
            // Set last, so that m_built never names a version whose snapshot has not been written.
            m_built = step;
        }
        return copy_of(version);
    }

private:
    FixtureCache()
        : m_connection(open_raw(m_folder / "work.db"))
    {
        // A scratch file: no need to wait for the disk at every commit.
        exec(*m_connection, "PRAGMA synchronous = OFF");
    }

    // Version 17 is kept as v17.db, next to work.db in the same folder.
    std::filesystem::path copy_of(int version) const { return m_folder / ("v" + std::to_string(version) + ".db"); }

    // Declared before the connection because the constructor opens work.db inside it. Members are
    // destroyed in reverse order, so the database is closed before its folder goes away.
    TempDir m_folder;
    std::unique_ptr<Connection> m_connection;
    // Highest version with a finished snapshot; 0 means that no migration has run on the scratch
    // file yet.
    int m_built = 0;
};

} // namespace

// Returns void so that ASSERT can be used. A failure ends only this function, so callers check
// HasFatalFailure() before they open the file.
void build_database_at_version(const std::filesystem::path& file, int version)
{
    // No file is created for version 0: the path stays free and the caller's own open starts from
    // nothing, as for a new user.
    if (version == 0)
        return;
    auto source = FixtureCache::instance().file_at(version);
    ASSERT_FALSE(source.empty());
    // The target must not exist yet, or copy_file throws; callers pass a path in a new temporary
    // folder.
    std::filesystem::copy_file(source, file);
}

} // namespace ostrel::testing
