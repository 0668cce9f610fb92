// hf_repo_files through the dispatcher against the fake hub: the model information and then the
// tree with the token, the GGUF files only (any case) sorted by path with their sizes, labels, split
// parts and memory fit, the install state from the sidecars in a real models folder (a file is
// installed only when its own address installed it), and the failure texts.

#include <fstream>

#include "hub/hub_fixture.hpp"
#include "engine/chat_engine.hpp"
#include "models/model_metadata.hpp"

namespace ostrel::testing {
namespace {

using Json = nlohmann::ordered_json;

// Scripts a repository's information and file tree in the fake hub, puts installed models with
// their sidecars into the data folder, and checks the list that hf_repo_files builds from both.
// The constructor prepares the commands and a fixed amount of memory, so a test only has to set
// the token, the replies and the installs before its call. Afterwards the hub's record shows how
// many requests were made, in which order and with which token.
class HubRepoFilesTest : public HubTest {
protected:
    HubRepoFilesTest()
    {
        // Creates `app`, so it has to run before the chat engine is registered on it.
        start_commands();
        // 16 GiB of memory, as the chat engine reports it.
        app->services().manage(std::make_shared<engine::ChatEngineHandle>(*app, engine::ChatEngineTimings{}, [] {
            return Result<platform::SystemMemory>(platform::SystemMemory{16ULL << 30, 8ULL << 30});
        }));
    }

    // Scripts the tree of main only; a test that asks for another revision scripts that path
    // itself. The query `?recursive=true` is not part of the scripted path.
    void serve_repo(const std::string& repo, const Json& info, const Json& tree)
    {
        hub.script("/api/models/" + repo, {fakes::ScriptedReply::json(200, info)});
        hub.script("/api/models/" + repo + "/tree/main", {fakes::ScriptedReply::json(200, tree)});
    }

    // An installed model of `id` and `quant` downloaded from `source_url`.
    void install(const std::string& id, const std::string& quant, const std::string& source_url)
    {
        // The folder that the commands look in: start_commands sets the data folder to `home /
        // "data"`. `id` is the repository's name with "__" in place of the slash.
        const auto folder = home / "data" / "models" / id;
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the four bytes are on disk
        // before the sidecar that gives a size of 4.
        std::ofstream(folder / (quant + ".gguf")) << "GGUF";
        models::ModelMetadata record;
        record.id = id;
        record.display_name = id;
        record.quant = quant;
        record.size_bytes = 4;
        record.sha256 = "00";
        record.source_url = source_url;
        // The sidecar has the model file's name with .json. A failed ASSERT leaves only this
        // helper, and the test itself goes on.
        ASSERT_TRUE(models::write_model_metadata(folder / (quant + ".json"), record));
    }

    // The install state depends on the whole address, so this must match the one the listing
    // builds, down to the query; otherwise each file would show as not downloaded.
    std::string address(const std::string& repo, const std::string& revision, const std::string& path) const
    {
        return hub.origin() + "/" + repo + "/resolve/" + revision + "/" + path + "?download=true";
    }
};

TEST_F(HubRepoFilesTest, ListsTheGgufFilesWithSizesPartsAndInstallState)
{
    // `keychain` is set because start_commands was called with its default; with false it would be
    // null.
    keychain->values["hf_token"] = "hf_secret";
    // The entries are out of order on purpose. The size under `lfs` wins over the plain one
    // (4920000000, not 1) unless it is 0, as for Q8_0, which keeps its 7. Sorting is by bytes, so
    // the capital M comes before a and b.
    serve_repo("Org/Model-GGUF", {{"cardData", {{"license", "apache-2.0"}}}, {"gated", "auto"}, {"likes", 3}},
               Json::array({
                   {{"type", "file"}, {"path", "README.md"}, {"size", 10}},
                   {{"type", "directory"}, {"path", "b"}, {"size", 0}},
                   {{"type", "file"}, {"path", "b/Model-Q4_K_M.gguf"}, {"size", 1}, {"lfs", {{"oid", "aa"}, {"size", 4920000000ULL}}}},
                   {{"type", "file"}, {"path", "a/MODEL-Q8_0.GGUF"}, {"size", 7}, {"lfs", {{"oid", "bb"}, {"size", 0}}}},
                   {{"type", "file"}, {"path", "Model-Q2_K-00002-of-00002.gguf"}, {"size", 0}},
                   {{"type", "file"}, {"path", "Model-Q2_K-00001-of-00002.gguf"}, {"size", 0}},
               }));
    // Installed from b/Model-Q4_K_M.gguf: that file is installed.
    install("Org__Model-GGUF", "Q4_K_M", address("Org/Model-GGUF", "main", "b/Model-Q4_K_M.gguf"));
    // The pair of a/MODEL-Q8_0.GGUF, but installed from the same path at another revision, and
    // from another folder's file of the same name: neither is this file.
    install("Org__Model-GGUF", "Q8_0", address("Org/Model-GGUF", "v1", "a/MODEL-Q8_0.GGUF"));
    // The different quant keeps this sidecar apart from the one before it, so both wrong sources
    // are present at once.
    install("Org__Model-GGUF", "Q8_0-copy", address("Org/Model-GGUF", "main", "c/MODEL-Q8_0.GGUF"));
    // Another model id with a source of this name marks nothing here.
    install("Org__Other", "Q2_K", address("Org/Other", "main", "Model-Q2_K-00001-of-00002.gguf"));

    auto answer = call("hf_repo_files", {{"repo", "Org/Model-GGUF"}});
    ASSERT_TRUE(answer.ok) << answer.refusal();
    // The fit of both 0-byte parts: size 0 still gives a result, slightly below the 1.7 of the
    // small Q8_0 file.
    const auto tiny_fit = R"({"required_gb":1.6,"available_gb":16.0,"badge":"green"})";
    // Both sides are compared as JSON objects, so the order of keys does not count, but the order
    // of the files does.
    EXPECT_EQ(answer.sorted(), nlohmann::json::parse(std::string(R"({"repo":"Org/Model-GGUF","model_id":"Org__Model-GGUF",
        "gated":"auto","license":"apache-2.0","files":[
        {"path":"Model-Q2_K-00001-of-00002.gguf","size_bytes":0,"quant":"Q2_K","compat":)") + tiny_fit +
        R"(,"split":{"index":1,"total":2},"downloaded":false},
        {"path":"Model-Q2_K-00002-of-00002.gguf","size_bytes":0,"quant":"Q2_K","compat":)" + tiny_fit +
        R"(,"split":{"index":2,"total":2},"downloaded":false},
        {"path":"a/MODEL-Q8_0.GGUF","size_bytes":7,"quant":"Q8_0","compat":{"required_gb":1.7,"available_gb":16.0,
         "badge":"green"},"split":null,"downloaded":false},
        {"path":"b/Model-Q4_K_M.gguf","size_bytes":4920000000,"quant":"Q4_K_M","compat":{"required_gb":11.4,
         "available_gb":16.0,"badge":"yellow"},"split":null,"downloaded":true}]})"));

    const auto requests = hub.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/models/Org/Model-GGUF");
    // The recursive listing is what brings in files from folders such as a/ and b/.
    EXPECT_EQ(requests[1].target, "/api/models/Org/Model-GGUF/tree/main?recursive=true");
    for (const auto& request : requests)
        EXPECT_EQ(request.authorization, "Bearer hf_secret");
}

TEST_F(HubRepoFilesTest, RevisionGatingAndLicenceAsTheHubGivesThem)
{
    // Without `cardData` the licence is null, and the call still succeeds.
    hub.script("/api/models/Org/M", {fakes::ScriptedReply::json(200, {{"gated", true}})});
    // The slashes of the revision stay in the path unescaped. The entry has no `type` and is still
    // listed. The extra braces make one object inside the array; with one pair less, the key and
    // value pairs would become the elements.
    hub.script("/api/models/Org/M/tree/refs/pr/3",
               {fakes::ScriptedReply::json(200, Json::array({{{"path", "m-F16.gguf"}, {"size", 2}}}))});
    auto answer = call("hf_repo_files", {{"repo", "Org/M"}, {"revision", "refs/pr/3"}});
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["gated"], "manual");
    EXPECT_EQ(answer.value["license"], nullptr);
    EXPECT_EQ(answer.value["files"][0]["quant"], "F16");
    // The last request is the tree's; both backends are empty in this test.
    EXPECT_FALSE(hub.requests().back().authorization) << "no token, no Authorization";
}

TEST_F(HubRepoFilesTest, FailuresReachThePageWithTheirTexts)
{
    hub.script("/api/models/Org/Docs", {fakes::ScriptedReply::json(200, Json::object())});
    hub.script("/api/models/Org/Docs/tree/main",
               {fakes::ScriptedReply::json(200, Json::array({{{"path", "README.md"}, {"size", 2}}}))});
    // Readable JSON with a wrong `gated` value: the information is refused and the tree is never
    // asked for, hence one request below.
    hub.script("/api/models/Org/BadInfo", {fakes::ScriptedReply::json(200, {{"gated", 5}})});
    hub.script("/api/models/Org/BadTree", {fakes::ScriptedReply::json(200, Json::object())});
    // A single object where a list is expected.
    hub.script("/api/models/Org/BadTree/tree/main", {fakes::ScriptedReply::json(200, {{"path", "x.gguf"}})});
    // Only the information is scripted, so the tree request gets the fake hub's own 404.
    hub.script("/api/models/Org/NoTree", {fakes::ScriptedReply::json(200, Json::object())});

    struct Case {
        nlohmann::json args;
        std::string text;
        // How far the call got: 0 when the arguments are refused, 1 when the information fails, 2
        // when the tree was asked for.
        std::size_t requests;
    };
    const Case cases[] = {
        {{{"repo", "no-owner"}}, "invalid repo id: no-owner", 0},
        {{{"repo", "Org/M"}, {"revision", "a b"}}, "invalid revision: a b", 0},
        {{{"repo", "Org/M"}, {"revision", "../x"}}, "invalid revision: ../x", 0},
        {{{"repo", "Org/Docs"}}, "no GGUF files found in Org/Docs", 2},
        {{{"repo", "Org/BadInfo"}}, "parsing HF model info", 1},
        {{{"repo", "Org/BadTree"}}, "parsing HF tree", 2},
        {{{"repo", "Org/NoTree"}},
         "the file listing of Org/NoTree at main failed: not found (HTTP 404 Not Found: the fake hub has no reply for "
         "/api/models/Org/NoTree/tree/main)",
         2},
    };
    for (const auto& c : cases) {
        // The record grows with each call, so it is emptied to count this case alone.
        hub.clear_requests();
        auto answer = call("hf_repo_files", c.args);
        EXPECT_FALSE(answer.ok) << c.args.dump();
        EXPECT_EQ(answer.refusal(), c.text) << c.args.dump();
        EXPECT_EQ(hub.requests().size(), c.requests) << c.args.dump();
    }
}

} // namespace
} // namespace ostrel::testing
