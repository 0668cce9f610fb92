// The whole program behind its browser bridge: a download that stalls is ended by a cancel sent
// as the page sends it, and the part file is kept.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "fakes/fake_hub.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"
#include "util/content_hash.hpp"

namespace ostrel::testing {
namespace {

TEST(DownloadProgram, ACancelOverTheBridgeEndsAStalledDownload)
{
    TempDir home;
    fakes::FakeHub hub;
    const auto ca = home / "hub-ca.pem";
    hub.write_ca_file(ca.string());
    const std::string bytes(200000, 'g');
    fakes::HubFile served{bytes};
    // The hub sends 1000 of the 200000 bytes and then stalls, so the part file settles at exactly
    // 1000.
    served.stall_after = 1000;
    hub.add_file("unsloth/Qwen3.5-9B-GGUF", "main", "Qwen3.5-9B-Q4_K_M.gguf", served);
    hub.script("/api/models/unsloth/Qwen3.5-9B-GGUF/tree/main",
               {fakes::ScriptedReply::json(
                   200, nlohmann::ordered_json::array({{{"path", "Qwen3.5-9B-Q4_K_M.gguf"}, {"lfs", {{"oid", sha256_hex(bytes)}}}}}))});

    ServedProgram program(home.path(), {{"OSTREL_TEST_HUB_ORIGIN", hub.origin()}, {"OSTREL_TEST_HUB_CA_FILE", ca.string()}});
    ASSERT_TRUE(program.ready());
    const nlohmann::json pair = {{"modelId", "qwen3.5-9b"}, {"quant", "Q4_K_M"}};
    // The call blocks until the download ends, so it runs on its own thread and leaves this one
    // free to cancel. The captured program and pair are declared earlier and so outlive the task.
    auto running = std::async(std::launch::async, [&] { return program.call("download_model", pair); });

    const auto part = home / "data" / "models" / "qwen3.5-9b" / "Q4_K_M.gguf.part";
    std::error_code error;
    // Polls for at least 10 seconds in all (1000 waits of 10 ms). While the file is missing, the
    // error_code overload returns the largest value instead of throwing, so the loop goes on.
    for (int i = 0; i < 1000 && std::filesystem::file_size(part, error) != 1000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(std::filesystem::file_size(part, error), 1000u);

    // Sent only once the 1000 bytes are on disk, so the cancel meets a transfer already under way.
    const auto cancel = program.call("cancel_model_download", pair);
    EXPECT_EQ(cancel.status, 200);
    const auto answer = running.get();
    EXPECT_NE(answer.status, 200);
    EXPECT_NE(answer.body.find("download cancelled"), std::string::npos) << answer.body;
    EXPECT_EQ(std::filesystem::file_size(part, error), 1000u);
}

} // namespace
} // namespace ostrel::testing
