// The cancel registry and `cancel_chat`: every registration has its own flag, a request reaches
// every running operation of its key, and ending one operation leaves the others reachable.

#include <thread>

#include <gtest/gtest.h>

#include "commands/cancel.hpp"
#include "runtime/cancel_registry.hpp"
#include "secrets/dispatch_harness.hpp"
#include "support/log_capture.hpp"

namespace ostrel {
namespace {

// Checks how one cancel request stops all the operations registered under a key, first on a bare
// registry and at the end through the `cancel_chat` command. A registration is a scoped object: it
// counts towards its key from the moment it is made until it is cleared, assigned over or
// destroyed. A request marks the registrations present at that moment and returns how many there
// were. The order of register, request and clear therefore decides the numbers these tests expect.
TEST(CancelRegistry, TwoRegistrationsOfOneKeyAreCancelledTogetherAndClearedApart)
{
    CancelRegistry registry;
    auto first = registry.register_cancellation("doc-1");
    EXPECT_EQ(registry.request_cancellation("doc-1"), 1U);
    EXPECT_TRUE(first.is_cancel_requested());

    // The request above is not remembered for the key: a turn registered after it starts with its
    // own unset flag.
    auto second = registry.register_cancellation("doc-1");
    EXPECT_FALSE(second.is_cancel_requested());
    EXPECT_TRUE(first.is_cancel_requested()) << "a new registration does not undo the cancel of a running one";

    // The answer counts registrations, not newly set flags, so `first` is counted again although
    // it was already cancelled.
    EXPECT_EQ(registry.request_cancellation("doc-1"), 2U);
    EXPECT_TRUE(second.is_cancel_requested());

    auto third = registry.register_cancellation("doc-1");
    first.clear();
    EXPECT_EQ(registry.registration_count("doc-1"), 2U) << "clearing one turn leaves the others";
    EXPECT_EQ(registry.request_cancellation("doc-1"), 2U);
    EXPECT_TRUE(third.is_cancel_requested()) << "Stop still reaches the turn that is left";

    second.clear();
    third.clear();
    third.clear(); // a second clear does nothing
    EXPECT_EQ(registry.registration_count("doc-1"), 0U);
    EXPECT_EQ(registry.request_cancellation("doc-1"), 0U);
    EXPECT_TRUE(first.is_cancel_requested()) << "a cleared flag stays readable";
}

TEST(CancelRegistry, RequestsForOtherKeysOrNoRegistrationChangeNothing)
{
    CancelRegistry registry;
    EXPECT_EQ(registry.request_cancellation("doc-1"), 0U);
    EXPECT_EQ(registry.registration_count("doc-1"), 0U) << "no entry is made";
    // The request made before this registration must leave no trace, or a turn started later would
    // be cancelled at birth.
    auto later = registry.register_cancellation("doc-1");
    EXPECT_FALSE(later.is_cancel_requested());

    auto other = registry.register_cancellation("Doc-1");
    // Both "doc-1" and "Doc-1" are registered here, yet these spellings reach neither: keys are
    // compared without folding case or trimming spaces.
    for (const char* key : {"DOC-1", " doc-1", "doc-1 ", ""})
        EXPECT_EQ(registry.request_cancellation(key), 0U) << '"' << key << '"';
    EXPECT_FALSE(later.is_cancel_requested());
    EXPECT_FALSE(other.is_cancel_requested());

    registry.request_cancellation("doc-1");
    registry.request_cancellation("doc-1");
    EXPECT_TRUE(later.is_cancel_requested()) << "a repeated request keeps the flag set";
    EXPECT_FALSE(other.is_cancel_requested());
}

TEST(CancelRegistry, ARequestStopsTheTokenEveryCallOfTheOperationHolds)
{
    CancelRegistry registry;
    auto turn = registry.register_cancellation("doc-1");
    auto other = registry.register_cancellation("doc-2");
    // A plain int is enough, since a stop callback runs on the thread that requests the stop,
    // which is this one. It must be declared before the callback that refers to it.
    int woken = 0;
    // What a running transfer registers: its wake-up, run by the request itself.
    std::stop_callback wake(turn.stop_token(), [&] { ++woken; });
    EXPECT_FALSE(turn.stop_token().stop_requested());

    EXPECT_EQ(registry.request_cancellation("doc-1"), 1U);
    EXPECT_EQ(woken, 1) << "the call under way is woken at once";
    EXPECT_TRUE(turn.stop_token().stop_requested());
    EXPECT_TRUE(turn.is_cancel_requested());
    EXPECT_FALSE(other.stop_token().stop_requested());

    registry.request_cancellation("doc-1");
    EXPECT_EQ(woken, 1) << "a repeated request wakes nothing twice";
    turn.clear();
    EXPECT_TRUE(turn.stop_token().stop_requested()) << "the token stays stopped after the clear";
}

TEST(CancelRegistry, ARegistrationIsClearedWhenItGoesOnEveryPath)
{
    CancelRegistry registry;
    CancelFlag kept;
    {
        auto registration = registry.register_cancellation("run-7");
        // Both objects end at the same brace. The count of 1 is read while both are alive, the
        // drop to 0 after they are gone.
        auto moved = std::move(registration);
        kept = moved.flag();
        EXPECT_EQ(registry.registration_count("run-7"), 1U) << "moving does not clear";
    }
    EXPECT_EQ(registry.registration_count("run-7"), 0U);

    auto replaced = registry.register_cancellation("run-7");
    replaced = registry.register_cancellation("run-8");
    EXPECT_EQ(registry.registration_count("run-7"), 0U) << "assigning over a registration clears the old one";
    EXPECT_EQ(registry.registration_count("run-8"), 1U);
}

TEST(CancelRegistry, ConcurrentTurnsOfOneDocumentEachSeeTheirCancel)
{
    CancelRegistry registry;
    constexpr int kTurns = 8;
    std::vector<std::thread> turns;
    std::atomic<int> registered{0};
    std::atomic<bool> requested{false};
    std::atomic<int> saw_cancel{0};
    for (int turn_idx = 0; turn_idx < kTurns; ++turn_idx)
        turns.emplace_back([&] {
            auto registration = registry.register_cancellation("doc-1");
            ++registered;
            // Holding the registration until the request has been made keeps all eight present at
            // once.
            while (!requested.load())
                std::this_thread::yield();
            if (registration.is_cancel_requested())
                ++saw_cancel;
        });
    // Requesting before every thread has registered would return fewer than eight and leave the
    // late ones uncancelled.
    while (registered.load() < kTurns)
        std::this_thread::yield();
    EXPECT_EQ(registry.request_cancellation("doc-1"), static_cast<std::size_t>(kTurns));
    // Raised after the request has returned, so a thread that leaves its loop must already find
    // its flag set.
    requested = true;
    for (auto& turn : turns)
        turn.join();
    EXPECT_EQ(saw_cancel.load(), kTurns);
    EXPECT_EQ(registry.registration_count("doc-1"), 0U);
}

TEST(CancelChatCommand, ReachesEveryRunningTurnOfTheDocumentAndAnswersNull)
{
    testing::DispatchHarness harness;
    auto registry = std::make_shared<CancelRegistry>();
    // The command reaches the registry through the app's services, while the test keeps a shared
    // pointer to look at the same flags.
    harness.app.services().manage(registry);
    harness.bind(bind_cancel_commands);

    auto first = registry->register_cancellation("doc-1");
    auto second = registry->register_cancellation("doc-1");
    auto unrelated = registry->register_cancellation("doc-2");

    testing::LogCapture log;
    EXPECT_EQ(harness.answer("cancel_chat", {{"documentId", "doc-1"}}), nullptr);
    EXPECT_TRUE(first.is_cancel_requested());
    EXPECT_TRUE(second.is_cancel_requested());
    EXPECT_FALSE(unrelated.is_cancel_requested());
    EXPECT_TRUE(log.contains("ostrel_lib::commands::llm: [Chat] cancel_chat requested for document doc-1"));

    // A document with no running turn is no error: the answer is the same null, and no entry
    // appears for it.
    EXPECT_EQ(harness.answer("cancel_chat", {{"documentId", "doc-9"}}), nullptr);
    EXPECT_EQ(registry->registration_count("doc-9"), 0U);

    EXPECT_EQ(harness.refusal("cancel_chat", {{"documentId", 7}}),
              "invalid args `documentId` for command `cancel_chat`: invalid type: integer `7`, expected a string");
}

} // namespace
} // namespace ostrel
