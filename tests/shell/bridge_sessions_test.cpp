// Sessions of the browser bridge: a code opens one session; what is stored lets the session go on
// after a restart but holds no token; lapsed and damaged entries are dropped.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/http/bridge_sessions.hpp"

namespace ostrel {
namespace {

// Plays a restart without touching a file: the callback copies each written text into `stored`,
// and the second BridgeSessions is built from that copy alone.
TEST(BridgeSessions, ACodeOpensOneSessionThatOutlivesARestart)
{
    std::string stored;
    int writes = 0;
    BridgeSessions first("", [&](const std::string& text) {
        stored = text;
        ++writes;
    });
    auto code = first.new_code();
    auto token = first.redeem(code);
    ASSERT_TRUE(token);
    EXPECT_FALSE(first.redeem(code)) << "a code is spent once";
    EXPECT_TRUE(first.accepts(*token));
    EXPECT_FALSE(first.accepts(std::string(64, '0')));
    // By now there has been one successful redeem, one refused redeem and two accepts calls; a
    // count of 1 means that only opening the session wrote.
    EXPECT_EQ(writes, 1) << "using a fresh session rewrites nothing";
    EXPECT_EQ(stored.find(*token), std::string::npos) << "only a digest of the token is stored";

    BridgeSessions restarted(stored, nullptr);
    EXPECT_TRUE(restarted.accepts(*token));
    EXPECT_FALSE(restarted.redeem(code)) << "codes do not outlive the run";
}

TEST(BridgeSessions, LapsedDamagedAndSurplusEntriesAreDropped)
{
    BridgeSessions source("", nullptr);
    auto kept = *source.redeem(source.new_code());
    // Editing text that a real session produced keeps the digest valid, so the copies differ from
    // a good entry only in what is changed here.
    auto text = nlohmann::json::parse(source.stored_text());
    auto fresh = text["sessions"][0];
    auto lapsed = fresh;
    lapsed["last_used"] = 0;
    // The good entry stands last on purpose: a loader that gave up at the first bad one would lose
    // it.
    text["sessions"] = nlohmann::json::array({lapsed, {{"digest", 7}}, "junk", fresh});

    BridgeSessions reloaded(text.dump(), nullptr);
    EXPECT_TRUE(reloaded.accepts(kept));
    EXPECT_EQ(nlohmann::json::parse(reloaded.stored_text())["sessions"].size(), 1u);

    // In turn: text that is not JSON, JSON whose top level is no object, and an object whose
    // sessions value is no array. Each must load as an empty list and not throw.
    for (const char* damaged : {"{", "[]", R"({"sessions":3})"})
        EXPECT_EQ(nlohmann::json::parse(BridgeSessions(damaged, nullptr).stored_text())["sessions"].size(), 0u) << damaged;

    BridgeSessions many("", nullptr);
    std::string oldest = *many.redeem(many.new_code());
    // With the opening above, this makes k_most_sessions + 1 sessions, one over the limit, so one
    // has to go.
    for (std::size_t i = 0; i < BridgeSessions::k_most_sessions; ++i)
        many.redeem(many.new_code());
    EXPECT_FALSE(many.accepts(oldest)) << "the least recently opened session goes first";

    // A session in use between the openings stays, however many open after it.
    BridgeSessions busy_bridge("", nullptr);
    std::string busy = *busy_bridge.redeem(busy_bridge.new_code());
    // Twice the limit would push out an idle session; the accepts call in each turn is what keeps
    // this one recent.
    for (std::size_t i = 0; i < 2 * BridgeSessions::k_most_sessions; ++i) {
        busy_bridge.redeem(busy_bridge.new_code());
        ASSERT_TRUE(busy_bridge.accepts(busy)) << "pushed out after " << i + 1 << " newer sessions";
    }

    std::string first_code = many.new_code();
    for (std::size_t i = 0; i < BridgeSessions::k_most_codes; ++i)
        many.new_code();
    EXPECT_FALSE(many.redeem(first_code)) << "unspent codes are bounded too";
}

} // namespace
} // namespace ostrel
