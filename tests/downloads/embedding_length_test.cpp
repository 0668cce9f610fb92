// A catalogue embedding model is installed only when its file's header declares the vector length
// of its catalogue entry: a file of another length is refused with a sentence naming both lengths,
// leaves no model behind and ends with an "error" event; the right length installs.

#include <gtest/gtest.h>

#include "downloads/download_fixture.hpp"

namespace ostrel::testing {
namespace {

constexpr const char* kEmbedRepo = "gpustack/bge-m3-GGUF";
constexpr const char* kEmbedFile = "bge-m3-Q5_K_M.gguf";

// A bert header declaring the given vector length, followed by 3000 filler bytes in place of
// tensors. Only the length differs between the two tests, apart from the checksum that follows
// from it.
std::string embedding_model(std::uint32_t length)
{
    return GgufWriter()
               .add("general.architecture", gguf_string("bert"))
               .add("bert.embedding_length", gguf_u32(length))
               .add("bert.pooling_type", gguf_u32(2))
               .bytes() +
           std::string(3000, 'e');
}

// The base class's serve is tied to the chat model's repo and file, so this class lists and serves
// the embedding file itself.
class EmbeddingLengthTest : public DownloadTest {
protected:
    void serve_embedding(const std::string& bytes)
    {
        // The listing carries the file's true SHA-256, so the checksum passes and a refusal can
        // come from the declared length alone.
        hub.add_file(kEmbedRepo, "main", kEmbedFile, fakes::HubFile{bytes});
        hub.script(std::string("/api/models/") + kEmbedRepo + "/tree/main",
                   {fakes::ScriptedReply::json(200, nlohmann::ordered_json::array({{{"type", "file"},
                                                                                    {"path", kEmbedFile},
                                                                                    {"lfs", {{"oid", sha256_hex(bytes)}, {"size", 1}}}}}))});
    }
    Answer download_embedding() { return call("download_model", {{"modelId", "bge-m3"}, {"quant", "Q5_K_M"}}); }
    std::filesystem::path embedding_folder() const { return home / "data" / "models" / "bge-m3"; }
};

TEST_F(EmbeddingLengthTest, AFileOfAnotherVectorLengthIsRefusedAndLeavesNoModel)
{
    // The header says 64 while the catalogue entry expects 1024; both numbers must appear in the
    // refusal.
    serve_embedding(embedding_model(64));
    auto answer = download_embedding();
    ASSERT_FALSE(answer.ok);
    const std::string text = "BGE-M3 (multilingual) was not installed: its file makes vectors of 64 dimensions, but this model's vectors have 1024.";
    EXPECT_EQ(answer.refusal(), text);
    EXPECT_FALSE(std::filesystem::exists(embedding_folder() / "Q5_K_M.gguf"));
    // The part file must be gone too, unlike after a checksum mismatch, where the bytes are kept
    // in quarantine.
    EXPECT_FALSE(std::filesystem::exists(embedding_folder() / "Q5_K_M.gguf.part"));
    EXPECT_FALSE(std::filesystem::exists(embedding_folder() / "Q5_K_M.json"));
    // Checked first because back() on an empty vector is undefined.
    ASSERT_FALSE(events->lines().empty());
    EXPECT_EQ(events->lines().back(), "error 0 0|" + text);

    // The storage listing must not mention the model either, not even as a leftover folder.
    auto listed = call("model_storage", nlohmann::json::object());
    ASSERT_TRUE(listed.ok) << listed.refusal();
    EXPECT_EQ(listed.value.dump().find("bge-m3"), std::string::npos) << listed.value.dump();
}

TEST_F(EmbeddingLengthTest, AFileOfTheEntrysVectorLengthIsInstalled)
{
    // The same file with 1024 in its header matches the entry, and the record reports that number
    // as its dimensions.
    serve_embedding(embedding_model(1024));
    auto answer = download_embedding();
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["dimensions"], 1024);
    EXPECT_TRUE(std::filesystem::exists(embedding_folder() / "Q5_K_M.gguf"));
}

} // namespace
} // namespace ostrel::testing
