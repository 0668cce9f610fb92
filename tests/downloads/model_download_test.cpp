// Curated model downloads against the fake hub: a fresh install and its short-cut, resume with the
// range honoured or ignored, a whole part file, no content length, a checksum mismatch and its
// quarantine, refused names.

#include <gtest/gtest.h>

#include <fstream>

#include "downloads/download_fixture.hpp"
#include "util/content_hash.hpp"

namespace ostrel::testing {
namespace {

// A file that can't be opened reads as an empty string, so a missing file fails the comparison
// with real bytes instead of throwing.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    // Tests plant part and quarantine files before any download has made the model's folder.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(DownloadTest, FreshDownloadInstallsTheVerifiedFileAndARepeatAsksNothing)
{
    serve_model();
    const auto n = std::to_string(model_bytes.size());
    auto answer = download();
    ASSERT_TRUE(answer.ok) << answer.refusal();

    EXPECT_EQ(read_file(file("Q4_K_M.gguf")), model_bytes);
    EXPECT_FALSE(std::filesystem::exists(file("Q4_K_M.gguf.part")));
    // With no part file to continue, the single request carries no Range.
    EXPECT_EQ(file_requests(), std::vector<std::string>{"-"});
    const auto lines = events->lines();
    // The number of progress events in between is left open; only the first and the last two are
    // fixed, with verifying after the last byte and before done.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "downloading 0 " + n);
    EXPECT_EQ(lines[lines.size() - 2], "verifying " + n + " " + n);
    EXPECT_EQ(lines.back(), "done " + n + " " + n);

    const auto& record = answer.value;
    EXPECT_EQ(record["size_bytes"], model_bytes.size());
    EXPECT_EQ(record["sha256"], sha256_hex(model_bytes));
    EXPECT_EQ(record["source_url"], hub.origin() + "/unsloth/Qwen3.5-9B-GGUF/resolve/main/Qwen3.5-9B-Q4_K_M.gguf?download=true");
    EXPECT_EQ(record["id"], kModelId);
    EXPECT_TRUE(record["param_billions"].is_number());
    EXPECT_FALSE(record.contains("pooling"));
    EXPECT_NE(read_file(file("Q4_K_M.json")).find("\"sha256\": \"" + sha256_hex(model_bytes) + "\""), std::string::npos);

    // Installed: answered from the sidecar with one "done" and no request.
    hub.clear_requests();
    // Both logs are emptied so that the repeat is judged alone.
    events->clear();
    auto again = download();
    ASSERT_TRUE(again.ok) << again.refusal();
    EXPECT_EQ(again.value, answer.value);
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_EQ(events->lines(), std::vector<std::string>{"done " + n + " " + n});
}

TEST_F(DownloadTest, APartFileIsResumedWhenTheRangeIsHonouredAndRestartedWhenItIsNot)
{
    struct Case {
        bool honour_range;
        bool from_disk; // the hub reads the file from disk as it sends it
        std::string second_event;
    };
    const auto n = std::to_string(model_bytes.size());
    const auto on_disk = home / "served.gguf";
    write_file(on_disk, model_bytes);
    // In each case 1000 bytes are already on disk. If the range is honoured, counting goes on from
    // 1000; if it is ignored, the hub sends the whole file and counting starts again at 0.
    for (const Case& c : {Case{true, false, "downloading 1000 " + n}, Case{false, false, "downloading 0 " + n},
                          Case{true, true, "downloading 1000 " + n}}) {
        SCOPED_TRACE(std::to_string(c.honour_range) + " " + std::to_string(c.from_disk));
        // The file installed by the previous case would otherwise answer the next download without
        // any request.
        std::filesystem::remove_all(folder());
        hub.clear_requests();
        events->clear();
        fakes::HubFile served{c.from_disk ? std::string() : model_bytes};
        if (c.from_disk)
            served.source_path = on_disk.string();
        served.honour_range = c.honour_range;
        // The checksum is passed in because the bytes are empty when the file is served from disk.
        serve(served, sha256_hex(model_bytes));
        write_file(file("Q4_K_M.gguf.part"), model_bytes.substr(0, 1000));

        auto answer = download();
        ASSERT_TRUE(answer.ok) << answer.refusal();
        EXPECT_EQ(read_file(file("Q4_K_M.gguf")), model_bytes);
        // The same range is asked for in all three cases, since whether it is honoured shows only
        // in the hub's reply.
        EXPECT_EQ(file_requests(), std::vector<std::string>{"bytes=1000-"});
        const auto lines = events->lines();
        ASSERT_GE(lines.size(), 2u);
        // This event gives the part's size as both figures; the full total appears from the next
        // event on.
        EXPECT_EQ(lines[0], "resuming 1000 1000");
        EXPECT_EQ(lines[1], c.second_event);
    }
}

TEST_F(DownloadTest, APartFileHoldingTheWholeFileIsFinishedOrFetchedAgainWhenItDoesNotMatch)
{
    serve_model();
    write_file(file("Q4_K_M.gguf.part"), model_bytes);
    auto whole = download();
    ASSERT_TRUE(whole.ok) << whole.refusal();
    // The range starts one past the last byte: a file of 5000 bytes ends at index 4999 and is
    // asked for from 5000. One such request is enough, and the part file is then installed as it
    // stands.
    const auto range = "bytes=" + std::to_string(model_bytes.size()) + "-";
    EXPECT_EQ(file_requests(), std::vector<std::string>{range});
    EXPECT_EQ(read_file(file("Q4_K_M.gguf")), model_bytes);

    std::filesystem::remove_all(folder());
    hub.clear_requests();
    std::string spoiled = model_bytes;
    // Flipping one bit keeps the length, so only the checksum can tell this part file from the
    // real one.
    spoiled[10] ^= 1;
    write_file(file("Q4_K_M.gguf.part"), spoiled);
    auto again = download();
    ASSERT_TRUE(again.ok) << again.refusal();
    // The ranged request comes first as before; after the mismatch the file is fetched again from
    // the start, without a Range, and the install succeeds.
    EXPECT_EQ(file_requests(), (std::vector<std::string>{range, "-"}));
    EXPECT_EQ(read_file(file("Q4_K_M.gguf")), model_bytes);
}

TEST_F(DownloadTest, WithoutAContentLengthTheTotalIsUnknownAndAnUpperCaseChecksumMatches)
{
    fakes::HubFile served{model_bytes};
    served.send_length = false;
    serve(served, upper(sha256_hex(model_bytes)));
    const auto n = std::to_string(model_bytes.size());
    auto answer = download();
    ASSERT_TRUE(answer.ok) << answer.refusal();
    // The record keeps the checksum in the listing's own letter case, so the comparison ignores
    // case but the stored text is unchanged.
    EXPECT_EQ(answer.value["sha256"], upper(sha256_hex(model_bytes)));
    // An unknown total is reported as 0 while downloading and verifying; done then gives the real
    // size for both figures.
    EXPECT_EQ(events->lines(), (std::vector<std::string>{"downloading 0 0", "verifying " + n + " 0", "done " + n + " " + n}));
}

TEST_F(DownloadTest, AChecksumMismatchIsQuarantinedReplacingAnOldOne)
{
    // As long as a real SHA-256 in hex, but not the hash of the served bytes.
    const std::string wrong(64, 'a');
    serve(fakes::HubFile{model_bytes}, wrong);
    write_file(file("Q4_K_M.gguf.quarantine"), "old");
    auto answer = download();
    const std::string text = "SHA256 mismatch: expected " + wrong + ", got " + sha256_hex(model_bytes) + " (file quarantined)";
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.refusal(), text);
    // The rejected download takes the place of the planted "old" file, and neither a part file nor
    // a model is left beside it.
    EXPECT_EQ(read_file(file("Q4_K_M.gguf.quarantine")), model_bytes);
    EXPECT_FALSE(std::filesystem::exists(file("Q4_K_M.gguf.part")));
    EXPECT_FALSE(std::filesystem::exists(file("Q4_K_M.gguf")));
    EXPECT_EQ(events->lines().back(), "error 0 0|" + text);
}

TEST_F(DownloadTest, RefusalsBeforeTheDownloadTouchNothing)
{
    struct Case {
        nlohmann::json args;
        std::string text;
    };
    // The hub has nothing scripted at this point; both names are refused by the catalogue lookup,
    // the second because the model exists but the quant does not.
    for (const Case& c : {Case{{{"modelId", "no-such"}, {"quant", kQuant}}, "unknown model 'no-such'"},
                          Case{{{"modelId", kModelId}, {"quant", "Q9"}}, "unknown quant 'Q9' for 'qwen3.5-9b'"}}) {
        auto answer = call("download_model", c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.refusal(), c.text);
    }
    // A listing without a checksum: no install.
    hub.add_file(kRepo, "main", kFile, fakes::HubFile{model_bytes});
    // The entry names the file but has no lfs object, and so no oid to verify against.
    hub.script(kTree, {fakes::ScriptedReply::json(200, nlohmann::ordered_json::array({{{"path", kFile}}}))});
    auto unchecked = download();
    EXPECT_EQ(unchecked.refusal(),
              "no LFS SHA256 for 'Qwen3.5-9B-Q4_K_M.gguf' in 'unsloth/Qwen3.5-9B-GGUF' \u2014 refusing to install without a checksum");
    // Counts file requests only; the listing itself may be asked for.
    EXPECT_TRUE(file_requests().empty());
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "models" / "no-such"));
}

TEST_F(DownloadTest, ARefusalOfTheHubNamesWhatWasAskedAndWhatTheHubAnswered)
{
    hub.script(kTree, {fakes::ScriptedReply::text(403, "Container policy allows only some Hugging Face models")});
    // The sentence joins what was asked, a hint about access, the HTTP status and the hub's own
    // reply text.
    EXPECT_EQ(download().refusal(),
              "the file listing of unsloth/Qwen3.5-9B-GGUF at main failed: no access \u2014 an access token in Settings may "
              "be needed (HTTP 403 Forbidden: Container policy allows only some Hugging Face models)");

    // Listed with its checksum, but the file itself is not served.
    hub.script(kTree, {fakes::ScriptedReply::json(
                          200, nlohmann::ordered_json::array({{{"path", kFile}, {"lfs", {{"oid", sha256_hex(model_bytes)}}}}}))});
    // The listing now succeeds, so the refusal names the download instead, and the 404 text
    // carries the path that was requested.
    EXPECT_EQ(download().refusal(),
              "the download of qwen3.5-9b (Q4_K_M) failed: not found (HTTP 404 Not Found: the fake hub has no reply for "
              "/unsloth/Qwen3.5-9B-GGUF/resolve/main/Qwen3.5-9B-Q4_K_M.gguf)");
    EXPECT_FALSE(std::filesystem::exists(file("Q4_K_M.gguf")));
}

} // namespace
} // namespace ostrel::testing
