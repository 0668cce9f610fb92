// Reaping the servers an earlier run left behind, from the records in the data folder: copies of
// /bin/sleep stand in for the servers in the table of cases; the whole program reaps a real
// llama-server at its next start.

#include "engine/job_object.hpp"
#include "engine/sidecar.hpp"

#include <unistd.h>

#include "engine_fixture.hpp"
#include "platform/process_table.hpp"
#include "support/child_process.hpp"
#include "support/log_capture.hpp"

namespace ostrel::engine {
namespace {

using ostrel::testing::BackgroundProcess;
using ostrel::testing::EngineTest;

SidecarRecord record_of(const BackgroundProcess& server, bool owner_alive)
{
    auto info = platform::read_process(server.pid());
    auto self = platform::read_process(getpid());
    EXPECT_TRUE(info && self);
    // An owner that ended is one whose pid no longer carries its start time.
    return {server.pid(), info ? info->start_time : 0, getpid(), self ? self->start_time + (owner_alive ? 0 : 1) : 0};
}

TEST_F(EngineTest, ReapsOnlyOrphansOfThisInstallation)
{
    auto installed = home() / "install" / "llama-server";
    auto elsewhere = home() / "other" / "llama-server";
    for (const auto& copy : {installed, elsewhere}) {
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file("/bin/sleep", copy);
    }
    use_program(installed);
    auto records = *sidecar_records_dir(app());

    BackgroundProcess orphan({installed.string(), "60"});
    BackgroundProcess owned({installed.string(), "60"});
    BackgroundProcess foreign({elsewhere.string(), "60"});
    BackgroundProcess ended({"/bin/true"});
    ASSERT_TRUE(eventually([&] { return platform::read_process(orphan.pid()) && platform::read_process(owned.pid()) &&
                                        platform::read_process(foreign.pid()); }));
    // exec has replaced the forked test program by the copies.
    ASSERT_TRUE(eventually([&] { return platform::read_process(foreign.pid())->executable == elsewhere; }));
    ASSERT_TRUE(eventually([&] { return platform::read_process(orphan.pid())->executable == installed; }));
    ASSERT_TRUE(eventually([&] { return !ended.running(); }));
    ASSERT_TRUE(write_sidecar_record(records, record_of(orphan, false)));
    ASSERT_TRUE(write_sidecar_record(records, record_of(owned, true)));
    ASSERT_TRUE(write_sidecar_record(records, record_of(foreign, false)));
    ASSERT_TRUE(write_sidecar_record(records, {ended.pid(), 1, getpid(), 1}));

    ostrel::testing::LogCapture log;
    reap_orphaned_sidecars(app());

    EXPECT_TRUE(eventually([&] { return !orphan.running(); }));
    EXPECT_TRUE(owned.running());
    EXPECT_TRUE(foreign.running());
    EXPECT_TRUE(log.contains("[engine] reaping orphaned sidecar pid " + std::to_string(orphan.pid()) + " (" +
                             installed.string() + ")"));
    EXPECT_FALSE(std::filesystem::exists(records / std::to_string(orphan.pid())));
    EXPECT_FALSE(std::filesystem::exists(records / std::to_string(ended.pid())));
    EXPECT_TRUE(std::filesystem::exists(records / std::to_string(owned.pid())));
    EXPECT_TRUE(std::filesystem::exists(records / std::to_string(foreign.pid())));

    // Nothing left to do: no log line.
    log.clear();
    owned.stop(SIGKILL);
    foreign.stop(SIGKILL);
    reap_orphaned_sidecars(app());
    EXPECT_FALSE(log.contains("[engine] reaping"));
}

TEST_F(EngineTest, TheProgramReapsALeftOverServerAtItsNextStart)
{
    // A real server whose owner is gone, as a killed run would leave it if the death signal had
    // failed, recorded in the data folder that `ostrel invoke` starts on.
    auto model = ostrel::testing::install_tiny_model(models_dir());
    auto port = std::to_string(*pick_free_port());
    BackgroundProcess server({ostrel::testing::llama_server_binary().string(), "-m", model.string(), "--embeddings",
                              "-c", "512", "--device", "none", "--threads", "1", "--host", "127.0.0.1", "--port", port});
    HttpRequest health;
    health.url = "http://127.0.0.1:" + port + "/health";
    ASSERT_TRUE(eventually([&] {
        auto reply = send_http(health);
        return reply && reply->status == 200;
    }, std::chrono::seconds(30))) << "the server did not come up";
    ASSERT_TRUE(write_sidecar_record(data_dir() / "sidecars", record_of(server, false)));

    auto answer = ostrel::testing::invoke(home().path().string(), "get_indexing_enabled", nlohmann::json::object());
    EXPECT_EQ(answer.exit_code, 0) << answer.err;
    EXPECT_TRUE(eventually([&] { return !server.running(); })) << "the left-over server survived the start";
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "sidecars" / std::to_string(server.pid())));
}

} // namespace
} // namespace ostrel::engine
