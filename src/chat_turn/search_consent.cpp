/*
 * Makes a search of the whole workspace wait for the user's permission. guard_workspace_search
 * returns a choice card when the model asks for such a search without consent, and nothing when
 * the call may go ahead. is_workspace_search_consent_card recognises that card among tool results,
 * and has_workspace_search_consent looks for the allowing line in a user message. The card's tool
 * name, id and compact JSON form must therefore stay in step between the function that builds it
 * and the one that recognises it.
 */
#include "chat_turn/search_consent.hpp"

#include "chat_tools/result_payloads.hpp"
#include "chat_tools/tool_dispatch.hpp"
#include "chat_context/prompt_text.hpp"
#include "engine/installed_model.hpp"
#include "embeddings/embedding_models.hpp"
#include "util/text.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_turn {

namespace {

constexpr std::size_t kQuerySnippetLimit = 120;

std::string scope_phrase(std::optional<std::uint64_t> other_documents)
{
    // An unknown count gives a phrase without a number; 1 gives "1 other document" and 0 gives "0
    // other documents".
    if (!other_documents)
        return "the other documents";
    return std::to_string(*other_documents) + (*other_documents == 1 ? " other document" : " other documents");
}

} // namespace

bool has_workspace_search_consent(std::string_view message)
{
    const std::string_view text = trim_start_white_space(message);
    // The message has to open with the answer prefix, so the allowing line inside an ordinary
    // message does not count as consent.
    if (text.size() < kConsentAnswerPrefix.size() || text.substr(0, kConsentAnswerPrefix.size()) != kConsentAnswerPrefix)
        return false;
    std::size_t start = 0;
    // For a text ending in a line break, `start` reaches text.size() and one empty line is
    // checked. The next step puts it one past the size, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // The whole trimmed line must match, so a carriage return at its end does no harm, but
        // extra words on the line do.
        if (trim_white_space(text.substr(start, end - start)) == kAllowingConsentLine)
            return true;
        start = end + 1;
    }
    return false;
}

std::string workspace_search_consent_card(std::string_view query, std::optional<std::uint64_t> other_documents)
{
    const std::string snippet = chat_context::clip_prompt_snippet(query, kQuerySnippetLimit);
    // nlohmann::json keeps object members sorted by key, which is the card's order.
    const nlohmann::json card = {
        {"context", "The assistant wants to search " + scope_phrase(other_documents) + " in the workspace for \"" +
                        snippet + "\". Their content would enter this conversation; nothing has been searched yet."},
        {"prompts",
         nlohmann::json::array({{
             {"answer", nullptr},
             {"id", kConsentCardId},
             {"options", nlohmann::json::array({{{"label", "Search other documents"}, {"value", "allow"}},
                                                {{"label", "Only this document"}, {"value", "deny"}}})},
             {"question", "Search the other documents in the workspace?"},
             {"required", true},
             {"type", "choice"},
         }})},
    };
    // The indent of -1 writes no spaces, which the search for the card's id relies on. The replace
    // handler turns invalid UTF-8 in the query into replacement characters, where the default
    // would throw.
    return "AGENT_STOP:CHOICE_RESULT:" + card.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool is_workspace_search_consent_card(std::string_view tool_name, std::string_view result_text)
{
    // Quotes inside the query are escaped in the JSON, so a query that contains the id text does
    // not match by itself.
    return tool_name == "semantic_search" && result_text.starts_with(chat_tools::kChoicePrefix) &&
           result_text.find(str_cat(R"("id":")", kConsentCardId, "\"")) != std::string_view::npos;
}

std::optional<std::uint64_t> other_document_count(Database& database, std::string_view document_id)
{
    return chat_tools::count_other_indexed_documents(database, document_id);
}

std::optional<std::string> guard_workspace_search(std::string_view tool_name, const nlohmann::ordered_json& input,
                                                  bool consent_given, Database* database,
                                                  std::string_view document_id)
{
    if (tool_name != "semantic_search" || consent_given || !input.is_object())
        return std::nullopt;
    const auto scope = input.find("scope");
    // The type test must come before get_ref, which throws on a value that is not a string. Any
    // scope other than exactly "all" passes without a card.
    if (scope == input.end() || !scope->is_string() || scope->get_ref<const std::string&>() != "all")
        return std::nullopt;
    const auto query = input.find("query");
    // A missing or non-text query still leads to a card, with an empty snippet; it does not let
    // the search through.
    const std::string query_text = query != input.end() && query->is_string() ? query->get<std::string>() : std::string();
    // Without a database the count stays unknown, and the card speaks of "the other documents".
    const std::optional<std::uint64_t> count =
        database ? other_document_count(*database, document_id) : std::optional<std::uint64_t>();
    return workspace_search_consent_card(query_text, count);
}

bool default_embedding_model_installed(Database& database, const std::optional<std::filesystem::path>& models_folder)
{
    auto model = load_default_embedding_model(database);
    if (!model || !models_folder)
        return false;
    // The row's name is the model's id in the models folder (the integer key names nothing there).
    auto installed = engine::find_installed_model(*models_folder, model->name);
    // Being installed is not enough: a model found under that name with another role gives false.
    return installed && installed->metadata.role == models::ModelRole::Embedding;
}

} // namespace ostrel::chat_turn
