// The download cancel registry's rules, one step table per scenario, and the kept wake-up.

#include <gtest/gtest.h>

#include <thread>

#include "hub/download_cancel_registry.hpp"

namespace ostrel::hub {
namespace {

using namespace std::chrono_literals;

TEST(DownloadCancelRegistry, Rules)
{
    // Each test uses pairs of its own: the tables are process-wide.
    request_download_cancel("reg-a", "Q4");
    request_download_cancel("reg-a", "Q4"); // twice before a take: one entry
    EXPECT_TRUE(take_download_cancel("reg-a", "Q4"));
    EXPECT_FALSE(take_download_cancel("reg-a", "Q4"));
    EXPECT_FALSE(take_download_cancel("reg-a", "q4")); // exact texts

    const std::string longest(256, 'm');
    const std::string too_long(257, 'm');
    struct Case {
        std::string model;
        std::string quant;
        bool kept;
    } requests[] = {
        {longest, "Q4", true}, {too_long, "Q4", false}, {"reg-b", too_long, false}, {".", "Q4", false},
        {"reg-b", "", false},  {"a/b", "Q4", false},    {"reg-b", "x..y", false},    {"reg-b", "Q8", true},
    };
    for (const auto& c : requests) {
        request_download_cancel(c.model, c.quant);
        EXPECT_EQ(take_download_cancel(c.model, c.quant), c.kept) << c.model.size() << " " << c.quant;
    }

    // A request before the command waits: the kept wake-up ends the wait at once, once.
    auto signal = register_active_download("reg-c", "Q4");
    request_download_cancel("reg-c", "Q4");
    EXPECT_TRUE(signal->wait_for(10s));
    EXPECT_FALSE(signal->try_take());
    EXPECT_TRUE(take_download_cancel("reg-c", "Q4"));

    // A second registration replaces the first: only the second is woken.
    auto first = register_active_download("reg-d", "Q4");
    auto second = register_active_download("reg-d", "Q4");
    request_download_cancel("reg-d", "Q4");
    EXPECT_TRUE(second->try_take());
    EXPECT_FALSE(first->try_take());
    EXPECT_TRUE(take_download_cancel("reg-d", "Q4"));

    // After unregistering nothing is woken, and the request waits for the next download.
    unregister_active_download("reg-d", "Q4");
    unregister_active_download("reg-none", "Q4"); // not registered: nothing changes
    request_download_cancel("reg-d", "Q4");
    EXPECT_FALSE(second->try_take());
    EXPECT_TRUE(take_download_cancel("reg-d", "Q4"));
}

TEST(DownloadCancelRegistry, ARequestWakesAWaitingDownload)
{
    auto signal = register_active_download("reg-e", "Q4");
    std::thread canceller([] { request_download_cancel("reg-e", "Q4"); });
    EXPECT_TRUE(signal->wait_for(30s));
    canceller.join();
    unregister_active_download("reg-e", "Q4");
    EXPECT_TRUE(take_download_cancel("reg-e", "Q4"));
}

} // namespace
} // namespace ostrel::hub
