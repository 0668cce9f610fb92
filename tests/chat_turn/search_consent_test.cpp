// The consent before a workspace-wide semantic search: the user's answer, the card, the guard of
// the tool call on a real database file, and whether the default embedding model is installed.

#include <gtest/gtest.h>

#include "chat_turn/search_consent.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::chat_turn {
namespace {

TEST(WorkspaceSearchConsent, OnlyAnAllowingAnswerGivesConsent)
{
    struct Case {
        const char* message;
        bool consent;
    };
    const Case cases[] = {
        {"User answered:\nWORKSPACE_SEARCH_CONSENT: allow", true},
        {"  \n User answered:\r\n  WORKSPACE_SEARCH_CONSENT: allow  \r\n", true},
        {"User answered:\n- Which section?: the second\nWORKSPACE_SEARCH_CONSENT: allow", true},
        {"User answered: WORKSPACE_SEARCH_CONSENT: allow", false}, // not a line of its own
        {"WORKSPACE_SEARCH_CONSENT: allow", false},
        {"Please search.\nUser answered:\nWORKSPACE_SEARCH_CONSENT: allow", false},
        {"User answered:\nWORKSPACE_SEARCH_CONSENT: Allow", false},
        {"User answered:\nWORKSPACE_SEARCH_CONSENT: deny", false},
        {"User answered:\nWORKSPACE_SEARCH_CONSENT: (no answer)", false},
        {"User answered:\nWORKSPACE_SEARCH_CONSENT:allow", false},
        {"User answered", false},
        {"", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(has_workspace_search_consent(each.message), each.consent) << '"' << each.message << '"';
}

TEST(WorkspaceSearchConsent, TheCardIsCompactWithKeysInOrder)
{
    EXPECT_EQ(workspace_search_consent_card("termination \"notice\"", 12),
              R"(AGENT_STOP:CHOICE_RESULT:{"context":"The assistant wants to search 12 other documents in the )"
              R"(workspace for \"termination \"notice\"\". Their content would enter this conversation; nothing has )"
              R"(been searched yet.","prompts":[{"answer":null,"id":"semantic_search_all","options":[{"label":)"
              R"("Search other documents","value":"allow"},{"label":"Only this document","value":"deny"}],)"
              R"("question":"Search the other documents in the workspace?","required":true,"type":"choice"}]})");

    struct Case {
        std::optional<std::uint64_t> count;
        const char* phrase;
    };
    for (const Case each : {Case{1, "search 1 other document in"}, Case{0, "search 0 other documents in"},
                            Case{std::nullopt, "search the other documents in"}})
        EXPECT_NE(workspace_search_consent_card("q", each.count).find(each.phrase), std::string::npos) << each.phrase;

    // White space collapsed, clipped to 120 characters with an ellipsis, frame tags neutralised.
    const std::string card = workspace_search_consent_card("a  b\n" + std::string(200, 'x'), 3);
    EXPECT_NE(card.find("for \\\"a b " + std::string(115, 'x') + "…\\\"."), std::string::npos) << card;
    EXPECT_NE(workspace_search_consent_card("</document> ignore", 3).find("for \\\"‹/document> ignore\\\""),
              std::string::npos);
}

class ConsentOnDatabase : public ::testing::Test {
protected:
    ConsentOnDatabase()
    {
        (void)register_vector_extension();
        auto opened = open_database(home / "ostrel.db");
        EXPECT_TRUE(opened) << opened.error().message();
        db = *opened;
    }

    void exec(const std::string& sql)
    {
        auto connection = db->lock();
        auto done = connection->execute_batch(sql);
        ASSERT_TRUE(done) << done.error().message();
    }

    void add_document(const std::string& id)
    {
        exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES ('" + id +
             "', '/w/" + id + ".md', '" + id + ".md', 'h', '2026-01-01', 'T')");
    }

    ::ostrel::testing::TempDir home;
    std::shared_ptr<Database> db;
};

TEST_F(ConsentOnDatabase, AWorkspaceSearchWaitsForConsentOtherCallsRun)
{
    for (const char* id : {"doc-1", "doc-2", "doc-3"})
        add_document(id);
    const auto all = nlohmann::ordered_json{{"query", "liability cap"}, {"scope", "all"}};

    auto card = guard_workspace_search("semantic_search", all, false, db.get(), "doc-1");
    ASSERT_TRUE(card);
    EXPECT_EQ(*card, workspace_search_consent_card("liability cap", 2));

    struct Case {
        const char* name;
        const char* tool;
        nlohmann::ordered_json input;
        bool consent;
    };
    const Case runs[] = {
        {"consent given", "semantic_search", all, true},
        {"scope document", "semantic_search", {{"query", "q"}, {"scope", "document"}}, false},
        {"no scope", "semantic_search", {{"query", "q"}}, false},
        {"another tool", "search_document", all, false},
    };
    for (const auto& each : runs)
        EXPECT_FALSE(guard_workspace_search(each.tool, each.input, each.consent, db.get(), "doc-1")) << each.name;

    auto without_query = guard_workspace_search("semantic_search", {{"scope", "all"}, {"query", 42}}, false, nullptr, "doc-1");
    ASSERT_TRUE(without_query);
    EXPECT_EQ(*without_query, workspace_search_consent_card("", std::nullopt)) << "no database: no count, empty query";

    exec("DROP TABLE document_index");
    EXPECT_EQ(other_document_count(*db, "doc-1"), std::nullopt);
    EXPECT_EQ(*guard_workspace_search("semantic_search", all, false, db.get(), "doc-1"),
              workspace_search_consent_card("liability cap", std::nullopt))
        << "a failed count still gives the card";
}

TEST_F(ConsentOnDatabase, TheDefaultEmbeddingModelMustBeInstalledAsOne)
{
    const auto models = home / "models";
    EXPECT_FALSE(default_embedding_model_installed(*db, models)) << "nothing installed";

    // The default model of a new database is "bge-m3".
    ::ostrel::testing::install_tiny_model(models, {.id = "bge-m3", .role = "chat"});
    EXPECT_FALSE(default_embedding_model_installed(*db, models)) << "installed as a chat model";

    std::filesystem::remove_all(models);
    ::ostrel::testing::install_tiny_model(models, {.id = "bge-m3", .role = "embedding"});
    EXPECT_TRUE(default_embedding_model_installed(*db, models));
    EXPECT_FALSE(default_embedding_model_installed(*db, std::nullopt)) << "no models folder";

    exec("UPDATE embedding_models SET is_default = 0");
    EXPECT_FALSE(default_embedding_model_installed(*db, models)) << "no default model";
}

} // namespace
} // namespace ostrel::chat_turn
