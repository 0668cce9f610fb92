// The whole program as scripts and the browser reach it: `ostrel invoke` and `ostrel serve`.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/bridge_session.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::BackgroundProcess;
using testing::TempDir;

std::string last_line(const std::string& text)
{
    auto trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n')
        trimmed.pop_back();
    auto at = trimmed.rfind('\n');
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

// The whole response to a GET of `path`, read over a plain socket: the page's policy header names a
// hash of every script, a line longer than the HTTP client library reads (8 KiB), as browsers do.
std::string raw_get(int port, const std::string& path)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const auto request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                response.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return response;
}

TEST(ProgramTest, InvokePrintsTheAnswerOrTheRefusal)
{
    TempDir home;
    auto answer = testing::invoke(home.path().string(), "get_distribution_channel", nlohmann::json::object());
    EXPECT_EQ(answer.exit_code, 0) << answer.err;
    EXPECT_EQ(answer.out, "\"direct\"\n");
    EXPECT_TRUE(std::filesystem::is_directory(home / "data")) << "start-up creates the data folder";

    auto unknown = testing::invoke(home.path().string(), "Get_distribution_channel", nlohmann::json::object());
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(last_line(unknown.err), "Command Get_distribution_channel not found");

    auto refused = testing::invoke(home.path().string(), "menu_set_ostrels", {{"items", {{{"id", "ostrel:x"}}}}});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(last_line(refused.err), "invalid args `items` for command `menu_set_ostrels`: missing field `label`");

    auto accepted = testing::invoke(home.path().string(), "menu_set_accelerators", {{"accelerators", {{"save", "Ctrl+S"}, {"x", nullptr}}}});
    EXPECT_EQ(accepted.out, "null\n");
}

// An answer written while it is printed, a piece of about a MiB at a time, arrives whole and ends
// the run as answered: a document of some MiB on standard input, one long string with escapes and
// characters of two to four bytes.
TEST(ProgramTest, InvokePrintsAnAnswerWrittenWhileItIsPrintedWhole)
{
    TempDir home;
    constexpr int kParagraphs = 40'000;
    std::string content;
    for (int paragraph_idx = 0; paragraph_idx < kParagraphs; ++paragraph_idx)
        content += "Paragraph " + std::to_string(paragraph_idx) + " \u00e9crit \"ici\" \\ \U0001F642.\n\n";
    content.resize(content.size() - 2);
    const auto parsed = testing::run_process({testing::ostrel_binary(), "invoke", "parse_document_content", "-"},
                                             {{"OSTREL_DATA_DIR", (home / "data").string()},
                                              {"OSTREL_CONFIG_DIR", (home / "config").string()}},
                                             nlohmann::json{{"content", content}}.dump());
    ASSERT_EQ(parsed.exit_code, 0) << parsed.err;
    ASSERT_TRUE(parsed.out.ends_with("}\n")) << parsed.out.substr(parsed.out.size() - std::min<std::size_t>(parsed.out.size(), 200));
    const auto answer = nlohmann::json::parse(parsed.out);
    EXPECT_EQ(answer["rawContent"], content);
    ASSERT_EQ(answer["blocks"].size(), static_cast<std::size_t>(kParagraphs));
    EXPECT_EQ(answer["blocks"].back()["content"], "Paragraph 39999 \u00e9crit \"ici\" \\ \U0001F642.");
}

// Answers keep their records' key order on the wire; a sorted object would put "entry" first.
TEST(ProgramTest, AnswersKeepTheirRecordsKeyOrder)
{
    TempDir home;
    auto changelog = testing::invoke(home.path().string(), "get_current_changelog", nlohmann::json::object());
    EXPECT_EQ(changelog.exit_code, 0) << changelog.err;
    EXPECT_EQ(changelog.out, "{\"version\":\"1.6.1\",\"entry\":null}\n");
}

TEST(ProgramTest, StartUpFailsWhenTheDataFolderCannotBeMade)
{
    TempDir home;
    home.write("data", "a file where the folder should be");
    auto answer = testing::invoke(home.path().string(), "get_distribution_channel", nlohmann::json::object());
    EXPECT_NE(answer.exit_code, 0);
    EXPECT_NE(answer.err.find("Failed to setup app: error encountered during setup hook: Failed to create app_data directory: "),
              std::string::npos)
        << answer.err;
    EXPECT_EQ(answer.out, "");
}

// get_app_data_path needs only the settings: it answers, and the run ends, without opening the
// database; a command that needs the database fails when it cannot be opened, with the start-up's
// text and nothing printed as an answer.
TEST(ProgramTest, ALaunchStartsOnlyWhatItsCommandNeeds)
{
    TempDir home;
    std::filesystem::create_directories(home / "data/ostrel.db");
    auto early = testing::invoke(home.path().string(), "get_app_data_path", nlohmann::json::object());
    EXPECT_EQ(early.exit_code, 0) << early.err;
    EXPECT_EQ(early.out, nlohmann::json((home / "data").string()).dump() + "\n");
    auto answer = testing::invoke(home.path().string(), "get_indexing_enabled", nlohmann::json::object());
    EXPECT_EQ(answer.exit_code, 1);
    EXPECT_NE(answer.err.find("Failed to setup app: error encountered during setup hook: "), std::string::npos) << answer.err;
    EXPECT_EQ(answer.out, "");
}

TEST(ProgramTest, ProgramsStartedTogetherOnANewDataFolderAllStart)
{
    // Each makes the data folder, the settings, the databases and their tables if nobody has yet:
    // they take their turns, and none finds half of another's work.
    constexpr int kPrograms = 6;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TempDir home;
        std::vector<std::future<testing::ProcessResult>> runs;
        for (int program = 0; program < kPrograms; ++program)
            runs.push_back(std::async(std::launch::async, [&] {
                return testing::invoke(home.path().string(), "get_indexing_enabled", nlohmann::json::object());
            }));
        for (auto& run : runs) {
            const auto result = run.get();
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_EQ(result.out, "false\n") << result.err; // a new data folder indexes nothing yet
        }
    }
}

TEST(ProgramTest, ServePrintsItsAddressAndAnswersTheSessionOnly)
{
    TempDir home;
    BackgroundProcess server({testing::ostrel_binary(), "serve", "--port", "0"},
                             {{"OSTREL_DATA_DIR", (home / "data").string()}, {"OSTREL_CONFIG_DIR", (home / "config").string()}});
    auto address = server.wait_for_output("http://127.0.0.1:", std::chrono::seconds(20));
    ASSERT_TRUE(address) << server.stderr_text();
    EXPECT_EQ(server.stdout_text().find(*address), 0u) << "the address is the first line";
    int port = testing::bridge_port(*address);
    auto token = testing::open_bridge_session(*address);
    ASSERT_FALSE(token.empty());

    const auto page = raw_get(port, "/");
    EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page.substr(0, 200);
    EXPECT_NE(page.find("Content-Security-Policy: "), std::string::npos);
    EXPECT_NE(page.find("\r\n\r\n<"), std::string::npos) << "the page's HTML follows the headers";

    httplib::Client client("127.0.0.1", port);

    auto answer = client.Post("/ipc/get_distribution_channel", {{"x-ostrel-token", token}}, "{}", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "\"direct\"");

    auto unknown = client.Post("/ipc/nope", {{"x-ostrel-token", token}}, "{}", "application/json");
    EXPECT_EQ(unknown->status, 400);
    EXPECT_EQ(unknown->body, "\"Command nope not found\"");

    auto no_token = client.Post("/ipc/get_distribution_channel", "{}", "application/json");
    EXPECT_EQ(no_token->status, 403);

    EXPECT_EQ(server.stop(SIGTERM), 0) << "SIGTERM ends the program cleanly";
}

} // namespace
} // namespace ostrel
