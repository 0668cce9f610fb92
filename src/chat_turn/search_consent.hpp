#pragma once

// The user's say before the chat model searches other documents of the workspace by meaning.
// A workspace-wide semantic search ("scope": "all") runs only in a turn whose own user message
// allows it; otherwise the tool's result is a choice card that asks the user, the turn waits, and
// the page sends the answer as the next message. Consent is given per turn; no setting keeps it.
//
// Also the two checks that decide whether semantic search is offered at all.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrel {
class Database;
}

namespace ostrel::chat_turn {

inline constexpr std::string_view kConsentAnswerPrefix = "User answered:";
inline constexpr std::string_view kAllowingConsentLine = "WORKSPACE_SEARCH_CONSENT: allow";
inline constexpr std::string_view kConsentCardId = "semantic_search_all";

// True when the message, after leading white space, begins with "User answered:" and one of its
// lines, trimmed, is exactly "WORKSPACE_SEARCH_CONSENT: allow".
bool has_workspace_search_consent(std::string_view message);

// "AGENT_STOP:CHOICE_RESULT:" and the card as compact JSON with its keys in byte order: the
// question, the two options ("allow", "deny") and a context naming how many other documents the
// search would reach (or "the other documents") and the query, clipped to 120 characters.
std::string workspace_search_consent_card(std::string_view query, std::optional<std::uint64_t> other_documents);

// True for the card guard_workspace_search gives in place of a "semantic_search" call: it stops
// the turn to wait for the user's answer.
bool is_workspace_search_consent_card(std::string_view tool_name, std::string_view result_text);

// The indexed documents other than `document_id`; nothing when the database fails.
std::optional<std::uint64_t> other_document_count(Database& database, std::string_view document_id);

// The card to give the model instead of running a "semantic_search" call, or nothing when the
// call may run: one with "scope": "all" needs the turn's consent; every other call runs.
std::optional<std::string> guard_workspace_search(std::string_view tool_name, const nlohmann::ordered_json& input,
                                                  bool consent_given, Database* database,
                                                  std::string_view document_id);

// True when the default embedding model of the database is installed in `models_folder` as an
// embedding model. False without a folder, without a readable default model, when it is not
// installed, or when the installed model of that name is a chat model.
bool default_embedding_model_installed(Database& database, const std::optional<std::filesystem::path>& models_folder);

} // namespace ostrel::chat_turn
