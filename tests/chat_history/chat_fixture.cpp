/*
 * Sets up a database, an App and a Dispatcher under a temporary folder and offers two routes into
 * the same commands. The call, answer and refusal methods go straight to the dispatcher, while
 * post_bytes and post_json travel over HTTP to the bridge, whose handler passes the invocation to
 * that dispatcher. The SQL helpers skip both routes and work on the shared database, so a test can
 * compare an answer with the stored rows.
 */
#include "chat_history/chat_fixture.hpp"

#include "commands/chat_history.hpp"
#include "support/database_probe.hpp"

namespace ostrel::testing {

ChatFixture::ChatFixture()
{
    // The folder must exist before the next steps, since SQLite can create a missing file but not
    // a missing directory.
    std::filesystem::create_directories(data_dir());
    require_vector_extension();
    database = open_or_die(data_dir() / "ostrel.db");
    AppPaths paths;
    paths.data_dir = data_dir();
    app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{},
                                std::filesystem::current_path());
    // The commands and the fixture's SQL helpers share this one Database object, so even a
    // temporary trigger made through exec applies to the commands.
    app->services().manage(database);
    CommandHandlers handlers;
    bind_chat_history_commands(handlers);
    dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));

    // The bridge's own thread stands in for the main thread here: synchronous commands run on it.
    auto started = BridgeServer::start(
        m_assets, [this](Invocation invocation) { dispatcher->handle(std::move(invocation)); }, BridgeOptions{});
    EXPECT_TRUE(started) << started.error().message();
    if (started) {
        m_bridge = *started;
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_bridge->port());
        // A page trades the printed address's one-time code for its session token.
        auto address = m_bridge->address();
        // The 6 is the length of "?code=", so an address ending in "?code=abc" yields "abc".
        auto code = address.substr(address.find("?code=") + 6);
        auto origin = "http://127.0.0.1:" + std::to_string(m_bridge->port());
        auto opened = m_client->Post("/session", {{"Origin", origin}}, nlohmann::json{{"code", code}}.dump(), "application/json");
        EXPECT_TRUE(opened && opened->status == 200);
        if (opened && opened->status == 200)
            m_token = nlohmann::json::parse(opened->body).at("token").get<std::string>();
    }
}

ChatFixture::~ChatFixture()
{
    // Teardown runs from the outside in: the bridge's handler uses the dispatcher, and the
    // dispatcher was built on the App. The pointer is null when the start failed.
    if (m_bridge)
        m_bridge->stop();
    m_client.reset();
    m_bridge.reset();
    dispatcher.reset();
    app.reset();
    database.reset();
}

Answer ChatFixture::call(const std::string& name, nlohmann::json args)
{
    return dispatch_and_wait(*dispatcher, name, args);
}

nlohmann::json ChatFixture::answer(const std::string& name, nlohmann::json args)
{
    auto result = call(name, std::move(args));
    EXPECT_TRUE(result.ok) << name << ": " << result.value.dump();
    return result.value;
}

std::string ChatFixture::refusal(const std::string& name, nlohmann::json args)
{
    auto result = call(name, std::move(args));
    EXPECT_FALSE(result.ok) << name << " answered " << result.value.dump();
    return result.refusal();
}

BridgeAnswer ChatFixture::post_bytes(const std::string& name, const std::string& bytes, std::optional<std::string> mime)
{
    httplib::Headers headers{{"x-ostrel-token", m_token}};
    if (mime)
        headers.emplace("X-Attachment-Mime", *mime);
    auto res = m_client->Post("/ipc/" + name, headers, bytes, "application/octet-stream");
    // Without an HTTP response the default answer is returned, and its status 0 matches no real
    // HTTP status.
    if (!res)
        return {};
    return {res->status, res->body, res->get_header_value("Content-Type")};
}

BridgeAnswer ChatFixture::post_json(const std::string& name, const nlohmann::json& args)
{
    httplib::Headers headers{{"x-ostrel-token", m_token}};
    auto res = m_client->Post("/ipc/" + name, headers, args.dump(), "application/json");
    if (!res)
        return {};
    return {res->status, res->body, res->get_header_value("Content-Type")};
}

void ChatFixture::exec(const std::string& sql) { testing::exec(*database, sql); }

std::vector<std::string> ChatFixture::column(const std::string& sql) { return testing::column(*database, sql); }

std::int64_t ChatFixture::count(const std::string& sql)
{
    const auto values = column(sql);
    // A query without rows gives -1, which keeps it apart from a real count of 0.
    return values.empty() ? -1 : std::stoll(values.front());
}

nlohmann::json message(const std::string& id, const std::string& document_id, const std::string& created_at,
                       const std::string& content, const std::string& type)
{
    return {{"id", id}, {"documentId", document_id}, {"messageType", type}, {"createdAt", created_at},
            {"content", content}};
}

} // namespace ostrel::testing
