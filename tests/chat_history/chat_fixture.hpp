#pragma once

// A real installation for the chat history tests: an application data folder with its migrated
// database, an in-process App whose dispatcher has the chat history commands bound, and the browser
// bridge in front of it for the calls that send or answer raw bytes.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/dispatcher.hpp"
#include "database/database.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/http/bridge_server.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

// What the bridge answered: the HTTP status, the body and its type.
struct BridgeAnswer {
    int status = 0;
    std::string body;
    std::string content_type;
};

class ChatFixture : public ::testing::Test {
protected:
    ChatFixture();
    ~ChatFixture() override;

    // One call through the dispatcher, waited for.
    Answer call(const std::string& name, nlohmann::json args = nlohmann::json::object());
    // The call's answer, failing the test when it was refused.
    nlohmann::json answer(const std::string& name, nlohmann::json args = nlohmann::json::object());
    // The refusal's text, failing the test when the call succeeded.
    std::string refusal(const std::string& name, nlohmann::json args = nlohmann::json::object());

    // A call through the browser bridge with raw bytes as the body (and the picture type header when
    // given), as the page sends a picture.
    BridgeAnswer post_bytes(const std::string& name, const std::string& bytes, std::optional<std::string> mime);
    // A call through the bridge with a JSON body.
    BridgeAnswer post_json(const std::string& name, const nlohmann::json& args);

    // Runs SQL, failing the test on error; the first column of each row as text ("NULL" for NULL).
    void exec(const std::string& sql);
    std::vector<std::string> column(const std::string& sql);
    std::int64_t count(const std::string& sql);

    std::filesystem::path data_dir() const { return home / "data"; }
    std::filesystem::path attachments_dir() const { return data_dir() / "chat-attachments"; }

    TempDir home;
    std::shared_ptr<Database> database;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;

private:
    EmbeddedAssets m_assets{{}};
    std::shared_ptr<BridgeServer> m_bridge;
    std::unique_ptr<httplib::Client> m_client;
    std::string m_token;
};

// A message record as the page builds it, with the four required keys and the content.
nlohmann::json message(const std::string& id, const std::string& document_id, const std::string& created_at,
                       const std::string& content = "", const std::string& type = "user");

} // namespace ostrel::testing
