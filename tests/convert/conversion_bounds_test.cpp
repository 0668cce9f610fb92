// Imports bounded together and stopped when nobody waits for them, through the commands and the
// children of the program under test (OSTREL_BINARY): at most as many conversions run as there are
// slots, the others wait in the order they came, each told so, with a bound of its own on the
// wait, and each conversion's time limit starts with its slot; a cancel (the
// page's, under the call's "cancelKey") or a closed bridge connection kills the child at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/cancel_registry.hpp"
#include "convert/child/conversion_child.hpp"
#include "convert/child/conversion_slots.hpp"
#include "convert/import/import_commands.hpp"
#include "convert_fixture.hpp"
#include "shell/event_sink.hpp"
#include "shell/test_hooks.hpp"
#include "support/served_program.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The children of `parent` that have taken their file.
std::set<pid_t> working_children(pid_t parent)
{
    std::set<pid_t> working;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.find(std::string("(") + kWorkingChildName + ")") == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = '?';
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != 'Z')
            working.insert(std::stoi(name));
    }
    return working;
}

// Waits until `parent` has `count` working children; they are the answer.
std::set<pid_t> wait_for_working(pid_t parent, std::size_t count)
{
    for (;;) {
        auto working = working_children(parent);
        if (working.size() == count)
            return working;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void wait_for_waiting(const ConversionSlots& slots, std::size_t count)
{
    while (slots.waiting() != count)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void wait_until_ended(pid_t child)
{
    while (working_children(::getpid()).count(child) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class ConversionBoundsTest : public testing::ConvertTest {
protected:
    void SetUp() override
    {
        if (!conversion_child)
            GTEST_SKIP() << "OSTREL_BINARY is not set: run the tests through ctest";
        conversion_child->stall_marker = "stall-me";
        conversion_child->stall_time_limit = std::chrono::hours(1);
        app->services().manage(std::make_shared<CancelRegistry>());
    }

    void use_slots(std::size_t capacity)
    {
        slots = std::make_shared<ConversionSlots>(capacity);
        conversion_child->slots = slots;
    }

    // An import of a page whose child stalls once it has its file; its answer to come. It runs on
    // a thread of its own, as the bridge runs each connection's call.
    std::future<testing::Answer> start_import(const std::string& name, const json& more = json::object())
    {
        const fs::path source = home.write("workspace/" + name, "<p>x</p>");
        json args = more;
        args["path"] = source.string();
        return std::async(std::launch::async, [this, args] {
            std::promise<testing::Answer> answer;
            Invocation invocation;
            invocation.name = "convert_for_import";
            invocation.payload = nlohmann::ordered_json(args);
            invocation.responder = std::make_shared<Responder>(
                [&answer](bool ok, const nlohmann::ordered_json& value) { answer.set_value({ok, value}); });
            invocation.delivered_by_waiting_thread = true;
            dispatcher->handle(std::move(invocation));
            return answer.get_future().get();
        });
    }

    std::shared_ptr<ConversionSlots> slots;
};

TEST(ConversionSlotsTest, TheMachineCarriesAsManyAsItsProcessorsAndHalfItsMemoryAllow)
{
    constexpr std::uint64_t GiB = 1ull << 30;
    struct Case {
        std::size_t processors;
        std::uint64_t memory;
        std::size_t carried;
    };
    const Case cases[] = {
        {16, 24 * GiB, 6},  // half of 24 GB at 2 GiB each
        {4, 64 * GiB, 4},   // the processors bound it
        {8, 3 * GiB, 1},    // less than one child's worth: still one
        {1, 256 * GiB, 1},
        {15, 33 * GiB, 8},  // 16.5 GB: eight whole children
    };
    for (const Case& item : cases)
        EXPECT_EQ(conversions_the_machine_carries(item.processors, item.memory, 2 * GiB), item.carried)
            << item.processors << " processors, " << item.memory / GiB << " GiB";
}

TEST_F(ConversionBoundsTest, NoMoreRunThanThereAreSlotsAndTheOthersWaitInTheirOrder)
{
    use_slots(2);
    auto first = start_import("stall-me-1.html");
    auto second = start_import("stall-me-2.html");
    const auto running = wait_for_working(::getpid(), 2);
    auto third = start_import("stall-me-3.html");
    wait_for_waiting(*slots, 1);
    auto fourth = start_import("stall-me-4.html");
    wait_for_waiting(*slots, 2);
    EXPECT_EQ(working_children(::getpid()).size(), 2u) << "the waiting imports started no child";

    // A slot given back goes to the import that came first of those waiting.
    ::kill(*running.begin(), SIGKILL);
    wait_for_waiting(*slots, 1);
    const auto now = wait_for_working(::getpid(), 2);
    pid_t third_child = 0;
    for (const pid_t pid : now)
        if (running.count(pid) == 0)
            third_child = pid;
    ASSERT_NE(third_child, 0);
    ::kill(third_child, SIGKILL);
    EXPECT_EQ(third.get().refusal(), "Conversion failed: stall-me-3.html needs more memory than an import may use");
    EXPECT_EQ(fourth.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the fourth import answered before the third";

    for (const pid_t pid : wait_for_working(::getpid(), 2))
        ::kill(pid, SIGKILL);
    (void)first.get();
    (void)second.get();
    (void)fourth.get();
}

// The events of the conversions' queue, as the page hears them.
struct QueueEvents : EventSink {
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        if (event != "conversion:queue")
            return;
        std::lock_guard lock(mutex);
        seen.push_back(payload);
    }
    std::vector<json> taken()
    {
        std::lock_guard lock(mutex);
        return seen;
    }
    std::mutex mutex;
    std::vector<json> seen;
};

TEST_F(ConversionBoundsTest, AnImportWaitingForItsTurnIsToldSoAndItsTimeLimitStartsWithItsSlot)
{
    use_slots(1);
    auto events = std::make_shared<QueueEvents>();
    app->add_event_sink(events);
    auto holder = start_import("stall-me.html");
    const pid_t holding = *wait_for_working(::getpid(), 1).begin();
    // The import behind it waits longer than its own time limit before its slot is free.
    constexpr auto kLimit = std::chrono::seconds(2);
    app->services().manage(std::make_shared<ConversionHooks>(ConversionHooks{kLimit, {}}));
    auto waiting = start_import("small.html", {{"cancelKey", "behind"}});
    wait_for_waiting(*slots, 1);
    std::this_thread::sleep_for(kLimit + std::chrono::seconds(1));
    ::kill(holding, SIGKILL);
    const testing::Answer answer = waiting.get();
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(events->taken(), (std::vector<json>{{{"cancelKey", "behind"}, {"waiting", true}, {"running", 1}},
                                                  {{"cancelKey", "behind"}, {"waiting", false}}}));
    (void)holder.get();
}

TEST_F(ConversionBoundsTest, AnImportWhoseTurnDoesNotComeWithinTheWaitIsToldWhyAndLeavesTheLine)
{
    use_slots(1);
    auto running = start_import("stall-me.html");
    const pid_t child = *wait_for_working(::getpid(), 1).begin();
    ConversionHooks hooks;
    hooks.wait_limit = std::chrono::seconds(1);
    app->services().manage(std::make_shared<ConversionHooks>(hooks));
    const fs::path waiting = home.write("workspace/waiting.html", "<p>Never given a slot.</p>");
    EXPECT_EQ(refused("convert_for_import", {{"path", waiting.string()}}),
              "1 other conversion is running; this one did not start within 1 s");
    EXPECT_EQ(refused("convert_to_html_preview", {{"path", waiting.string()}}),
              "1 other conversion is running; this one did not start within 1 s");
    EXPECT_EQ(slots->waiting(), 0u);
    ::kill(child, SIGKILL);
    (void)running.get();
}

TEST_F(ConversionBoundsTest, ACancelEndsTheImportAtOnceWhetherItsChildRunsOrItWaitsForASlot)
{
    use_slots(1);
    struct Case {
        const char* name;
        bool waits; // whether a stalled import holds the one slot while this one is cancelled
    };
    const Case cases[] = {{"a converting import", false}, {"an import waiting for a slot", true}};
    int index = 0;
    for (const Case& item : cases) {
        ++index;
        std::optional<std::future<testing::Answer>> holder;
        pid_t holding = 0;
        if (item.waits) {
            holder = start_import("stall-me-holder-" + std::to_string(index) + ".html");
            holding = *wait_for_working(::getpid(), 1).begin();
        }
        const std::string key = "import-" + std::to_string(index);
        auto cancelled = start_import("stall-me-" + std::to_string(index) + ".html", {{"cancelKey", key}});
        pid_t child = 0;
        if (item.waits)
            wait_for_waiting(*slots, 1);
        else
            child = *wait_for_working(::getpid(), 1).begin();

        ok("cancel_chat", {{"documentId", key}});
        EXPECT_EQ(cancelled.get().refusal(), "Conversion cancelled") << item.name;
        if (child != 0)
            wait_until_ended(child);
        EXPECT_EQ(slots->waiting(), 0u) << item.name;
        if (holder) {
            EXPECT_EQ(working_children(::getpid()), std::set<pid_t>{holding}) << item.name << ": the other import goes on";
            ::kill(holding, SIGKILL);
            (void)holder->get();
        }
    }
}

// A request for `command` written by hand on a connection of its own, left open: its descriptor.
int open_call(int port, const std::string& token, const std::string& command, const json& args)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string body = args.dump();
    const std::string request = "POST /ipc/" + command + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nx-ostrel-token: " + token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

TEST(ConversionCallerTest, AClosedBridgeConnectionKillsItsConversionAtOnce)
{
    testing::TempDir home;
    testing::ServedProgram program(home.path(), {{kConversionStallVariable, "stall-me"},
                                                 {kConversionStallLimitVariable, "3600000"},
                                                 {"OSTREL_LOG", "info"}});
    ASSERT_TRUE(program.ready());
    const struct {
        const char* command;
        std::string file;
    } cases[] = {{"convert_for_import", "stall-me.html"}, {"convert_to_html_preview", "stall-me.rtf"}};
    for (const auto& item : cases) {
        const fs::path source = home.write(item.file, item.file.ends_with(".rtf") ? "{\\rtf1 x}" : "<p>x</p>");
        const int connection = open_call(program.port(), program.token(), item.command, {{"path", source.string()}});
        ASSERT_GE(connection, 0);
        const pid_t child = *wait_for_working(program.process().pid(), 1).begin();
        ::close(connection);
        // Bounded only against a hang: the stalled child would otherwise convert for an hour.
        EXPECT_TRUE(program.process().wait_for_output("conversion child " + std::to_string(child) +
                                                          ": killed, nobody waits for its answer",
                                                      std::chrono::minutes(5), true))
            << item.command;
        while (working_children(program.process().pid()).count(child) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The program goes on answering.
    const fs::path page = home.write("ordinary.html", "<p>Still here.</p>");
    const auto answer = program.call("convert_for_import", {{"path", page.string()}});
    EXPECT_EQ(answer.status, 200) << answer.body;
}

} // namespace
} // namespace ostrel::convert
