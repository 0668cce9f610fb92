// The start-up KV backfill: in-process over a models folder with one model of every case, and
// through a real start-up of the program on a data folder.

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/kv_backfill.hpp"
#include "models/model_metadata.hpp"
#include "support/child_process.hpp"
#include "support/gguf_writer.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::models {
namespace {

using ::testing::UnorderedElementsAre;
using namespace ostrel::testing;

// A chat sidecar as an older version wrote it: no KV size, no tool flags, an extra key.
std::string old_sidecar(const std::string& id, const std::string& quant, const std::string& role = "chat")
{
    return R"({"id":")" + id + R"(","display_name":"Model","role":")" + role + R"(","quant":")" + quant +
           R"(","size_bytes":123,"context_length":8192,"sha256":"ab","source_url":"https://example.test/m.gguf",)"
           R"("license":"mit","downloaded_at":"2026-01-02T03:04:05Z","legacy":true})";
}

// What the rewrite of old_sidecar must hold.
ModelMetadata rewritten(const std::string& id, const std::string& quant, std::uint64_t kv_bytes)
{
    ModelMetadata metadata;
    metadata.id = id;
    metadata.display_name = "Model";
    metadata.quant = quant;
    metadata.size_bytes = 123;
    metadata.context_length = 8192;
    metadata.kv_bytes_per_token = kv_bytes;
    metadata.sha256 = "ab";
    metadata.source_url = "https://example.test/m.gguf";
    metadata.license = "mit";
    metadata.downloaded_at = "2026-01-02T03:04:05Z";
    return metadata;
}

TEST(KvBackfill, RecordsWhatItCanAndLogsTheRest)
{
    TempDir dir;
    const auto root = dir / "models";
    // Two quantisations of one chat model, each with its own header.
    dir.write("models/m/Q4_K_M.json", old_sidecar("m", "Q4_K_M"));
    dir.write("models/m/Q4_K_M.gguf", gguf_llama_header());
    dir.write("models/m/Q8_0.json", old_sidecar("m", "Q8_0"));
    dir.write("models/m/Q8_0.gguf", GgufWriter()
                                        .add("general.architecture", gguf_string("qwen35"))
                                        .add("qwen35.block_count", gguf_u32(32))
                                        .add("qwen35.full_attention_interval", gguf_u32(4))
                                        .add("qwen35.attention.head_count_kv", gguf_u32(4))
                                        .add("qwen35.attention.key_length", gguf_u32(256))
                                        .add("qwen35.attention.value_length", gguf_u32(256))
                                        .bytes());
    // Passed over: an embedding model and a chat model whose size is known.
    dir.write("models/e/F16.json", old_sidecar("e", "F16", "embedding"));
    dir.write("models/e/F16.gguf", gguf_llama_header());
    dir.write("models/k/Q4.json", render_model_metadata(rewritten("k", "Q4", 99)));
    dir.write("models/k/Q4.gguf", gguf_llama_header());
    // Logged: a damaged file, a header without an attention shape, a sidecar that cannot be replaced.
    dir.write("models/d/Q4.json", old_sidecar("d", "Q4"));
    dir.write("models/d/Q4.gguf", "GGUF\x09");
    dir.write("models/s/Q4.json", old_sidecar("s", "Q4"));
    dir.write("models/s/Q4.gguf", GgufWriter().add("general.architecture", gguf_string("llama")).bytes());
    dir.write("models/w/Q4.json", old_sidecar("w", "Q4"));
    dir.write("models/w/Q4.gguf", gguf_llama_header());
    std::filesystem::create_directory(root / "w/Q4.json.tmp");

    const std::string untouched[] = {"d/Q4.json", "s/Q4.json", "w/Q4.json", "e/F16.json", "k/Q4.json"};
    std::map<std::string, std::string> before;
    for (const auto& name : untouched)
        before[name] = read_text(root / name);

    LogCapture log;
    EXPECT_EQ(backfill_kv_bytes(root), 2u);

    EXPECT_EQ(read_text(root / "m/Q4_K_M.json"), render_model_metadata(rewritten("m", "Q4_K_M", 163'840)));
    EXPECT_EQ(read_text(root / "m/Q8_0.json"), render_model_metadata(rewritten("m", "Q8_0", 32'768)));
    for (const auto& name : untouched)
        EXPECT_EQ(read_text(root / name), before[name]) << name;

    const std::string target = "ostrel_lib::engine::installed: ";
    const std::string damaged = (root / "d/Q4.gguf").string();
    EXPECT_THAT(log.lines(),
                UnorderedElementsAre(
                    target + "[engine] kv backfill: 'm' Q4_K_M = 163840 B/token",
                    target + "[engine] kv backfill: 'm' Q8_0 = 32768 B/token",
                    target + "[engine] kv backfill: cannot read the header of 'd' Q4: GGUF header for " + damaged +
                        " is incomplete: needs 8 bytes but the file has only 5",
                    target + "[engine] kv backfill: 's' Q4 has no usable attention shape in its header; keeping the heuristic",
                    target + "[engine] kv backfill: cannot rewrite " + (root / "w/Q4.json").string() +
                        ": writing metadata " + (root / "w/Q4.json.tmp").string() + ": Is a directory (os error 21)"));

    // The next start finds nothing more to record.
    log.clear();
    std::filesystem::remove(root / "w/Q4.json.tmp");
    EXPECT_EQ(backfill_kv_bytes(root), 1u); // the one whose rewrite failed
    EXPECT_EQ(backfill_kv_bytes(dir / "none"), 0u);
}

TEST(KvBackfill, RunsAtStartUp)
{
    TempDir home;
    home.write("data/models/m/Q4_K_M.json", old_sidecar("m", "Q4_K_M"));
    home.write("data/models/m/Q4_K_M.gguf", gguf_llama_header());

    // A command that needs the whole start-up (the database).
    auto answer = invoke(home.path().string(), "get_indexing_enabled", nlohmann::json::object());
    ASSERT_EQ(answer.exit_code, 0) << answer.err;
    // The job runs on the blocking pool, which the program drains before it exits.
    EXPECT_NE(answer.err.find("[engine] kv backfill: 'm' Q4_K_M = 163840 B/token"), std::string::npos) << answer.err;
    EXPECT_NE(answer.err.find("[engine] recorded the KV shape of 1 installed model(s)"), std::string::npos) << answer.err;
    EXPECT_EQ(read_text(home / "data/models/m/Q4_K_M.json"), render_model_metadata(rewritten("m", "Q4_K_M", 163'840)));
}

} // namespace
} // namespace ostrel::models
