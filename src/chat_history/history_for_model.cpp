/*
 * Turns the stored chat rows of one document into the message list that the model is given.
 * Loading runs one query under the database lock, reads it row by row and collapses runs of one
 * role while appending; the front is trimmed after the lock is released. Failures have two grades:
 * a failing statement ends the whole load, while a bad row or a bad attachments text costs only
 * itself and a warning.
 */
#include "chat_history/history_for_model.hpp"

#include "chat_history/chat_message_record.hpp"
#include "chat_history/log_targets.hpp"
#include "database/database.hpp"
#include "database/statement.hpp"
#include "util/json/json_parse.hpp"
#include "util/log.hpp"

namespace ostrel::chat_history {

namespace {

auto logger() { return log::get(k_chat_history_log_target); }

constexpr std::string_view kHistorySql =
    "SELECT role, content, attachments FROM chat_messages WHERE document_id = ?1 "
    "AND message_type IN ('user', 'assistant') ORDER BY created_at ASC";

// Zero-based places in the select list of kHistorySql, so the two must change together. The bound
// parameter `?1` counts from one instead.
enum Column : int { kRole, kContent, kAttachments };

Result<providers::ChatMessage> read_history_row(const Statement& row)
{
    providers::ChatMessage message;
    message.role = OSTREL_TRY(row.get<std::string>(kRole));
    message.content = OSTREL_TRY(row.get<std::optional<std::string>>(kContent)).value_or("");
    // The test is for NULL, not for emptiness: an empty text still goes to the parser.
    if (auto attachments = OSTREL_TRY(row.get<std::optional<std::string>>(kAttachments)))
        message.attachments = parse_stored_attachments(*attachments);
    return message;
}

Result<std::vector<StoredAttachmentMeta>> read_references(std::string_view text)
{
    // Duplicates are kept so that the reference reader refuses its own fields given twice and
    // passes over any other key, however often it stands.
    auto value = OSTREL_TRY(json::parse_strict_ordered(text, json::DuplicateKeys::Keep));
    return read_stored_attachments(value);
}

// Appends `message`, first dropping the last message when it has the same role: of a run of one
// role only its last message stays.
void append_collapsing(std::vector<providers::ChatMessage>& history, providers::ChatMessage message)
{
    // One look back is enough because the list already alternates: user A, user B, assistant C
    // leaves B, C.
    if (!history.empty() && history.back().role == message.role)
        history.pop_back();
    history.push_back(std::move(message));
}

} // namespace

std::vector<providers::ChatAttachment> parse_stored_attachments(std::string_view text)
{
    auto references = read_references(text);
    if (!references) {
        logger()->warn("[chat] malformed attachments column, dropping metadata: {}", references.error().message());
        return {};
    }
    std::vector<providers::ChatAttachment> attachments;
    attachments.reserve(references->size());
    for (auto& reference : *references) {
        attachments.push_back(providers::ChatAttachment{
            .id = std::move(reference.id),
            .media_type = std::move(reference.mime),
            .data = {},
            .width = reference.width,
            .height = reference.height,
            .name = std::move(reference.name),
        });
    }
    return attachments;
}

Result<std::vector<providers::ChatMessage>> read_history_rows(Statement& statement)
{
    std::vector<providers::ChatMessage> history;
    while (OSTREL_TRY(statement.step())) {
        auto message = read_history_row(statement);
        if (!message) {
            // Skipping a row can make two messages of one role neighbours, which then collapse:
            // user A, an unreadable assistant row, user B leaves only B.
            logger()->warn("[chat] skipping unreadable history row: {}", message.error().message());
            continue;
        }
        append_collapsing(history, std::move(*message));
    }
    return history;
}

Result<std::vector<providers::ChatMessage>> load_chat_history_for_llm(Database& db, const std::string& document_id)
{
    std::vector<providers::ChatMessage> history;
    {
        // Declared before the statement, so that the statement is destroyed first, while the lock
        // is still held.
        auto locked = db.lock();
        auto statement = OSTREL_TRY(locked->prepare(kHistorySql));
        OSTREL_TRY_VOID(statement.bind(1, document_id));
        history = OSTREL_TRY(read_history_rows(statement));
    }
    // Neighbours differ in role by now, so at most one message is dropped here; a history of
    // assistant messages alone becomes empty.
    std::size_t first_kept = 0;
    while (first_kept < history.size() && history[first_kept].role == "assistant")
        ++first_kept;
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(first_kept));
    return history;
}

} // namespace ostrel::chat_history
