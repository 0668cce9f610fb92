// download_hf_model through the dispatcher against the fake hub, which serves the tiny test model
// (so the headers are real) behind a redirect to another host, on a real database file: a chat and
// an embedding install with the token sent to the hub's host only, the embedding model's row (a
// second install only refreshes it), the refusals before any request or before any file, two hub
// files that map to one local pair, and the installed embedding model searching through the real
// llama-server.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "commands/embeddings.hpp"
#include "commands/indexing.hpp"
#include "commands/model_downloads.hpp"
#include "commands/semantic_search.hpp"
#include "database/database.hpp"
#include "engine/embedding_server.hpp"
#include "engine/sidecar_program.hpp"
#include "downloads/download_fixture.hpp"
#include "hub/download_cancel_registry.hpp"
#include "hub/hub_fixture.hpp"
#include "indexing/indexing_worker.hpp"
#include "models/gguf_classification.hpp"
#include "platform/child_process.hpp"
#include "secrets/secret_store.hpp"
#include "settings/ostrel_config.hpp"
#include "support/database_probe.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::testing {
namespace {

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tiny model with a pooling type in its header, as a hub embedding model declares one. The
// two entries go in front of the others and fill whole alignment blocks of 32 bytes, so the
// tensor data keeps its offsets and llama-server still loads the file.
std::string tiny_embedding_model_bytes()
{
    constexpr std::size_t kHeaderBytes = 24; // magic, version, tensor count, key-value count
    auto entries = [](std::size_t filler) {
        return GgufWriter()
            .add("llama.pooling_type", gguf_u32(1))
            .add("general.description", gguf_string(std::string(filler, '.')))
            .bytes()
            .substr(kHeaderBytes);
    };
    std::size_t filler = 0;
    while (entries(filler).size() % 32 != 0)
        ++filler;
    std::string model = read_file(tiny_model_gguf());
    std::uint64_t count = 0;
    std::memcpy(&count, model.data() + 16, sizeof count);
    count += 2;
    std::memcpy(model.data() + 16, &count, sizeof count);
    model.insert(kHeaderBytes, entries(filler));
    return model;
}

class HubDownloadTest : public DownloadTest {
protected:
    HubDownloadTest()
    {
        require_vector_extension();
        std::filesystem::create_directories(home / "data");
        db = open_or_die(home / "data" / "ostrel.db");
        app->services().manage(db);
        auto keychain_backend = std::make_unique<MemoryBackend>();
        keychain_backend->values["hf_token"] = "hf_secret";
        app->services().manage(std::make_shared<SecretStore>(std::make_unique<MemoryBackend>(), std::move(keychain_backend)));
    }

    // Serves `bytes` as `path` of `repo` at `revision`, from the storage host after a redirect,
    // listed in the tree with its checksum.
    void serve_file(const std::string& repo, const std::string& path, const std::string& bytes,
                    const std::string& revision = "main")
    {
        fakes::HubFile served{bytes};
        served.redirect_host = "localhost";
        hub.add_file(repo, revision, path, served);
        tree[repo + "@" + revision].push_back({{"type", "file"}, {"path", path}, {"lfs", {{"oid", sha256_hex(bytes)}, {"size", bytes.size()}}}});
        hub.script("/api/models/" + repo + "/tree/" + revision, {fakes::ScriptedReply::json(200, tree[repo + "@" + revision])});
    }

    Answer download_hf(const nlohmann::json& args) { return call("download_hf_model", args); }

    std::int64_t count(const std::string& sql) { return db->lock()->query_int64(sql).value_or(-1); }

    std::filesystem::path models() const { return home / "data" / "models"; }

    std::shared_ptr<Database> db;
    std::map<std::string, nlohmann::ordered_json> tree;
};

TEST_F(HubDownloadTest, AChatModelIsInstalledWithTheTokenSentToTheHubsHostOnly)
{
    const std::string bytes = read_file(tiny_model_gguf());
    serve_file("Org/Tiny-GGUF", "sub/dir/tiny-F16.gguf", bytes);
    auto answer = download_hf({{"repo", "Org/Tiny-GGUF"}, {"file", "sub/dir/tiny-F16.gguf"}, {"license", "mit"}});
    ASSERT_TRUE(answer.ok) << answer.refusal();

    const auto& record = answer.value;
    EXPECT_EQ(record["id"], "Org__Tiny-GGUF");
    EXPECT_EQ(record["display_name"], "ostrel tiny test model");
    EXPECT_EQ(record["role"], "chat");
    EXPECT_EQ(record["quant"], "F16");
    EXPECT_EQ(record["size_bytes"], bytes.size());
    EXPECT_EQ(record["context_length"], 8192);
    EXPECT_EQ(record["param_billions"], 0.1) << "a few MB at 16 bits is raised to 0.1 billion";
    EXPECT_TRUE(record["kv_bytes_per_token"].is_number());
    EXPECT_EQ(record["supports_tools"], true);
    EXPECT_EQ(record["supports_thinking"], false);
    EXPECT_FALSE(record.contains("pooling"));
    EXPECT_FALSE(record.contains("dimensions"));
    EXPECT_EQ(record["source_url"], hub.origin() + "/Org/Tiny-GGUF/resolve/main/sub/dir/tiny-F16.gguf?download=true");
    EXPECT_EQ(record["license"], "mit");
    EXPECT_EQ(read_file(models() / "Org__Tiny-GGUF" / "F16.gguf"), bytes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM embedding_models WHERE name = 'Org__Tiny-GGUF'"), 0);

    // The header's ranged reads, the tree and the download reach the hub with the token; the
    // storage host the hub redirects to never sees it.
    bool saw_storage = false;
    for (const auto& request : hub.requests()) {
        const bool storage = request.target.starts_with("/storage/");
        saw_storage = saw_storage || storage;
        EXPECT_EQ(request.host.starts_with("localhost"), storage) << request.target;
        if (storage)
            EXPECT_FALSE(request.authorization) << request.target;
        else
            EXPECT_EQ(request.authorization, "Bearer hf_secret") << request.target;
    }
    EXPECT_TRUE(saw_storage);
    EXPECT_EQ(events->lines().back(), "done " + std::to_string(bytes.size()) + " " + std::to_string(bytes.size()));
}

TEST_F(HubDownloadTest, AnEmbeddingModelIsRegisteredForSearchAndASecondInstallOnlyRefreshesItsRow)
{
    const std::string bytes = tiny_embedding_model_bytes();
    serve_file("Org/nomic-embed-tiny-GGUF", "tiny-F16.gguf", bytes);
    const nlohmann::json args = {{"repo", "Org/nomic-embed-tiny-GGUF"}, {"revision", nullptr}, {"file", "tiny-F16.gguf"}};
    auto answer = download_hf(args);
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["role"], "embedding");
    EXPECT_EQ(answer.value["pooling"], "mean");
    EXPECT_EQ(answer.value["dimensions"], 64);
    EXPECT_EQ(answer.value["query_prefix"], "search_query: ");
    EXPECT_EQ(answer.value["document_prefix"], "search_document: ");
    EXPECT_EQ(answer.value["supports_tools"], false);
    EXPECT_EQ(answer.value["license"], "");
    EXPECT_FALSE(answer.value.contains("kv_bytes_per_token"));
    const std::string row = "SELECT COUNT(*) FROM embedding_models WHERE name = 'Org__nomic-embed-tiny-GGUF' AND ";
    EXPECT_EQ(count(row + "provider = 'llamacpp' AND dimensions = 64 AND is_default = 0 AND is_available = 1"), 1);

    // Installed already: one header read, no tree and no download, and the row refreshed while its
    // provider and default flag stay.
    db->lock()->execute_batch("UPDATE embedding_models SET dimensions = 8, is_available = 0, is_default = 1, provider = 'x' "
                              "WHERE name = 'Org__nomic-embed-tiny-GGUF'");
    const auto rows = count("SELECT COUNT(*) FROM embedding_models");
    hub.clear_requests();
    events->clear();
    auto again = download_hf(args);
    ASSERT_TRUE(again.ok) << again.refusal();
    EXPECT_EQ(again.value, answer.value);
    EXPECT_EQ(count(row + "provider = 'x' AND dimensions = 64 AND is_default = 1 AND is_available = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM embedding_models"), rows);
    for (const auto& request : hub.requests())
        EXPECT_TRUE(request.range) << request.target << " is not a header read";
    EXPECT_EQ(events->lines(), std::vector<std::string>{"done " + std::to_string(bytes.size()) + " " + std::to_string(bytes.size())});

    // A registration that fails after the install: the model stays, its "done" was sent.
    db->lock()->execute_batch("CREATE TRIGGER refuse BEFORE UPDATE ON embedding_models BEGIN SELECT RAISE(ABORT, 'no updates'); END");
    auto refused = download_hf(args);
    EXPECT_EQ(refused.refusal(), "downloaded, but failed to register the embedding model for search: no updates");
    EXPECT_TRUE(std::filesystem::exists(models() / "Org__nomic-embed-tiny-GGUF" / "F16.gguf"));
}

TEST_F(HubDownloadTest, RefusalsComeBeforeAnyFileOrEvent)
{
    const std::string pooling_reason(models::kUnusablePoolingReason);
    hub.add_file("Org/bert-GGUF", "main", "bert-Q8_0.gguf",
                 fakes::HubFile{GgufWriter()
                                    .add("general.architecture", gguf_string("bert"))
                                    .add("bert.embedding_length", gguf_u32(384))
                                    .bytes()});
    hub.add_file("Org/odd-GGUF", "main", "odd-Q8_0.gguf",
                 fakes::HubFile{GgufWriter().add("general.architecture", gguf_string("llama4")).bytes()});
    hub::request_download_cancel("Org__Tiny-GGUF", "F16");

    struct Case {
        nlohmann::json args;
        std::string text;
        bool asks_the_hub = false;
    };
    const Case cases[] = {
        {{{"repo", "Org/M"}, {"file", "/model.gguf"}}, "invalid Hugging Face repo / revision / file: Org/M @ main / /model.gguf"},
        {{{"repo", "Org/M"}, {"file", "model.bin"}}, "invalid Hugging Face repo / revision / file: Org/M @ main / model.bin"},
        {{{"repo", "Org/M"}, {"file", "../model.gguf"}}, "invalid Hugging Face repo / revision / file: Org/M @ main / ../model.gguf"},
        {{{"repo", "Org/M"}, {"revision", ""}, {"file", "m.gguf"}}, "invalid Hugging Face repo / revision / file: Org/M @  / m.gguf"},
        {{{"repo", "M"}, {"file", "m.gguf"}}, "invalid Hugging Face repo / revision / file: M @ main / m.gguf"},
        {{{"repo", "Org/M"}, {"file", "m-00001-of-00003.gguf"}},
         "multi-part (split) GGUF models are not supported yet \u2014 pick a single-file quant"},
        {{{"repo", "Org/M"}, {"file", "missing.gguf"}},
         "the GGUF header of missing.gguf in Org/M failed: not found (HTTP 404 Not Found: the fake hub has no reply for "
         "/Org/M/resolve/main/missing.gguf)",
         true},
        {{{"repo", "Org/bert-GGUF"}, {"file", "bert-Q8_0.gguf"}}, "can't install this as an embedding model: " + pooling_reason, true},
        {{{"repo", "Org/odd-GGUF"}, {"file", "odd-Q8_0.gguf"}},
         "couldn't tell from its GGUF header whether this is a chat or embedding model \u2014 Ostrel supports only those two "
         "kinds",
         true},
    };
    for (const auto& c : cases) {
        hub.clear_requests();
        auto answer = download_hf(c.args);
        EXPECT_EQ(answer.refusal(), c.text) << c.args.dump();
        EXPECT_EQ(!hub.requests().empty(), c.asks_the_hub) << c.args.dump();
    }
    EXPECT_FALSE(std::filesystem::exists(models()));
    EXPECT_TRUE(events->lines().empty());

    // A cancel left pending for the pair ends the next call after its header read, with its event.
    serve_file("Org/Tiny-GGUF", "tiny-F16.gguf", read_file(tiny_model_gguf()));
    const nlohmann::json tiny = {{"repo", "Org/Tiny-GGUF"}, {"file", "tiny-F16.gguf"}};
    EXPECT_EQ(download_hf(tiny).refusal(), "download cancelled");
    EXPECT_EQ(events->lines(), std::vector<std::string>{"cancelled 0 0"});
    EXPECT_FALSE(std::filesystem::exists(models()));
    EXPECT_TRUE(download_hf(tiny).ok);
}

TEST_F(HubDownloadTest, AnotherHubFileOfTheSameLocalPairIsNeitherTakenForItNorWrittenOverIt)
{
    const std::string first = read_file(tiny_model_gguf());
    const std::string second = first + "other";
    serve_file("Org/Tiny-GGUF", "a/tiny-F16.gguf", first);
    serve_file("Org/Tiny-GGUF", "b/tiny-F16.gguf", second);
    serve_file("Org/Tiny-GGUF", "a/tiny-F16.gguf", second, "v2");
    auto installed = download_hf({{"repo", "Org/Tiny-GGUF"}, {"file", "a/tiny-F16.gguf"}});
    ASSERT_TRUE(installed.ok) << installed.refusal();
    const auto sidecar = read_file(models() / "Org__Tiny-GGUF" / "F16.json");

    const std::string installed_from = hub.origin() + "/Org/Tiny-GGUF/resolve/main/a/tiny-F16.gguf?download=true";
    for (const auto& [file, revision] : {std::pair{"b/tiny-F16.gguf", "main"}, std::pair{"a/tiny-F16.gguf", "v2"}}) {
        hub.clear_requests();
        events->clear();
        auto answer = download_hf({{"repo", "Org/Tiny-GGUF"}, {"revision", revision}, {"file", file}});
        EXPECT_EQ(answer.refusal(), "Org__Tiny-GGUF (F16) is already installed from another file (" + installed_from +
                                        ") \u2014 delete that model to install this file");
        for (const auto& request : hub.requests())
            EXPECT_TRUE(request.range) << request.target << " is not a header read";
        EXPECT_TRUE(events->lines().empty());
    }
    EXPECT_EQ(read_file(models() / "Org__Tiny-GGUF" / "F16.json"), sidecar);
    EXPECT_EQ(read_file(models() / "Org__Tiny-GGUF" / "F16.gguf"), first);
}

// The indexing and search commands beside the download ones (with an indexing worker that is not
// started), and the embedding engine on the build's llama-server.
class HubEmbeddingSearchTest : public HubDownloadTest {
protected:
    HubEmbeddingSearchTest()
    {
        app->services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{llama_server_binary(), {"--threads", "1"}}));
        app->services().manage(std::make_shared<engine::EmbeddingEngineHandle>(*app));
        app->services().manage(std::make_shared<IndexingWorker>());
        app->services().manage(std::make_shared<OstrelConfig>(new_app_config(home / "data")));
        CommandHandlers handlers;
        bind_model_download_commands(handlers);
        bind_indexing_commands(handlers);
        bind_embeddings_commands(handlers);
        bind_semantic_search_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }
    ~HubEmbeddingSearchTest() override { platform::kill_all_children(); }

    void exec(const std::string& sql) { ASSERT_TRUE(db->lock()->execute_batch(sql)) << sql; }
};

TEST_F(HubEmbeddingSearchTest, TheInstalledEmbeddingModelFindsAChunkByItsText)
{
    // A name of no known prefix family: chunks and queries are embedded as they are, so a chunk's own
    // text finds it first.
    serve_file("Org/tiny-embed-GGUF", "tiny-F16.gguf", tiny_embedding_model_bytes());
    auto installed = download_hf({{"repo", "Org/tiny-embed-GGUF"}, {"file", "tiny-F16.gguf"}});
    ASSERT_TRUE(installed.ok) << installed.refusal();
    EXPECT_FALSE(installed.value.contains("query_prefix"));

    auto listed = call("get_embedding_models", nlohmann::json::object());
    ASSERT_TRUE(listed.ok) << listed.refusal();
    bool found = false;
    for (const auto& model : listed.value)
        found = found || (model["name"] == "Org__tiny-embed-GGUF" && model["dimensions"] == 64 && model["isAvailable"] == true);
    EXPECT_TRUE(found) << listed.value.dump();

    // The search model from now on: the switch makes its 64-wide table the one in use.
    auto switched = call("switch_embedding_model", {{"modelName", "Org__tiny-embed-GGUF"}});
    ASSERT_TRUE(switched.ok) << switched.refusal();
    EXPECT_EQ(switched.value["newModel"], "Org__tiny-embed-GGUF");
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('indexing_enabled', 'true');"
         "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
         "VALUES ('doc-1', '/w/terms.md', 'terms.md', 'h', 't', 'Terms');"
         "INSERT INTO chunks (document_id, chunk_index, content, content_hash, start_offset, end_offset) VALUES "
         "('doc-1', 0, 'The buyer pays within thirty days of the invoice date.', 'h0', 0, 55),"
         "('doc-1', 1, 'Goods are delivered to the address in the order.', 'h1', 56, 105)");
    auto embedded = call("embed_document_chunks", {{"documentId", "doc-1"}});
    ASSERT_TRUE(embedded.ok) << embedded.refusal();
    EXPECT_EQ(embedded.value, 2);

    auto answer = call("search_chunks", {{"query", "Goods are delivered to the address in the order."}});
    ASSERT_TRUE(answer.ok) << answer.refusal();
    ASSERT_EQ(answer.value["status"], "ok");
    ASSERT_FALSE(answer.value["results"].empty());
    EXPECT_EQ(answer.value["results"][0]["content"], "Goods are delivered to the address in the order.");
    EXPECT_GT(answer.value["results"][0]["score"].get<double>(), 0.999);
}

} // namespace
} // namespace ostrel::testing
