/*
 * Collects the pieces a document chat turn starts from, out of the database, the attachment store,
 * the settings and the document's own file. The pictures have an order: message_attachments runs
 * first, because load_history_images takes its result as `current` and subtracts those pictures
 * from the image budget. Both go through read_attachment_file, and a picture that cannot be read
 * stays in its message without data. Failures are treated in two ways: the row and single
 * attachment lookups return an error, while the front matter and workspace root lookups turn every
 * failure they see into nothing.
 */
#include "chat_turn/document_chat_inputs.hpp"

#include <fstream>

#include "chat_history/attachment_store.hpp"
#include "database/database.hpp"
#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "util/base64.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::chat_turn {

void drop_trailing_duplicate(std::vector<providers::ChatMessage>& history, std::string_view message)
{
    // At most one message goes, so the same question asked earlier in the conversation stays. The
    // empty test must come first, since back() on an empty vector is undefined.
    if (!history.empty() && history.back().role == "user" && history.back().content == message)
        history.pop_back();
}

Result<std::uint64_t> attachment_file_size(const App& app, std::string_view id, std::string_view mime)
{
    auto path = OSTREL_TRY(chat_history::resolve_attachment_path(app, id, mime));
    std::error_code error;
    // The error_code overload reports a missing file through `error`; the plain one would throw.
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return fail("Attachment not found");
    return static_cast<std::uint64_t>(size);
}

Result<std::string> read_attachment_file(const App& app, std::string_view id, std::string_view mime)
{
    auto path = OSTREL_TRY(chat_history::resolve_attachment_path(app, id, mime));
    auto bytes = read_file_bytes(path);
    if (!bytes)
        return fail("Attachment not found");
    return std::move(*bytes);
}

std::vector<providers::ChatAttachment> message_attachments(const App& app,
                                                           std::span<const chat_context::AttachmentMetaIn> references,
                                                           bool cloud)
{
    std::vector<providers::ChatAttachment> attachments;
    for (const auto& reference : references) {
        providers::ChatAttachment attachment;
        attachment.id = reference.id;
        attachment.media_type = reference.mime;
        attachment.width = reference.width;
        attachment.height = reference.height;
        attachment.name = reference.name;
        // A failed read only leaves `data` empty. The entry is still added, so the result matches
        // the references in number and order.
        if (cloud)
            if (auto bytes = read_attachment_file(app, reference.id, reference.mime))
                attachment.data = encode_base64(*bytes);
        attachments.push_back(std::move(attachment));
    }
    return attachments;
}

void load_history_images(const App& app, std::vector<providers::ChatMessage>& history,
                         std::span<const providers::ChatAttachment> current)
{
    std::size_t used = 0;
    // Base64 writes 3 bytes as 4 characters, so 4,000 characters count as 3,000 bytes. Padding can
    // make a picture count up to two bytes too many, never too few.
    for (const auto& attachment : current)
        used += attachment.data.size() * 3 / 4;
    // The comparison comes before the subtraction because the sizes are unsigned: a message over
    // the budget must leave 0, not a huge wrapped number.
    std::size_t budget = used >= kHistoryImageBudget ? 0 : kHistoryImageBudget - used;
    for (auto message = history.rbegin(); message != history.rend(); ++message) {
        for (auto& attachment : message->attachments) {
            if (!attachment.id || budget == 0)
                continue;
            // The size is asked first so that a picture too large for the budget is not read into
            // memory. With 4,875,000 left, a picture of 3,000,000 leaves 1,875,000; an older one
            // of 2,000,000 is then skipped, and one of 1,000,000 still fits.
            auto size = attachment_file_size(app, *attachment.id, attachment.media_type);
            if (!size || *size > budget)
                continue;
            auto bytes = read_attachment_file(app, *attachment.id, attachment.media_type);
            // The file may have grown since its size was taken; without this second test the
            // subtraction below could wrap.
            if (!bytes || bytes->size() > budget)
                continue;
            attachment.data = encode_base64(*bytes);
            budget -= bytes->size();
        }
    }
}

// A document without a row is a success holding an empty optional; only a database failure is an
// error, so callers must test both levels.
Result<std::optional<ChatDocumentRow>> load_chat_document_row(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(
        connection->prepare("SELECT id, title, COALESCE(summary, ''), file_path FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<ChatDocumentRow>();
    ChatDocumentRow row;
    row.id = OSTREL_TRY(statement.get<std::string>(0));
    row.title = OSTREL_TRY(statement.get<std::string>(1));
    row.summary = OSTREL_TRY(statement.get<std::string>(2));
    row.file_path = OSTREL_TRY(statement.get<std::optional<std::string>>(3));
    return std::optional<ChatDocumentRow>(std::move(row));
}

std::optional<DocumentMemoryBlock> read_frontmatter_head(const std::filesystem::path& path)
{
    auto head = read_file_prefix(path, kFrontmatterHeadBytes);
    if (!head)
        return std::nullopt;
    // A shorter read means the file ended inside the head, and reading it again would find nothing
    // more. A file of exactly 65,536 bytes also counts as filled.
    const bool filled = head->size() >= kFrontmatterHeadBytes;
    // The byte limit can cut a character in two, so the head is converted leniently instead of
    // being rejected.
    const std::string text = utf8::to_valid_lossy(*head);
    const std::string_view rest = trim_start_white_space(text);
    if (!has_frontmatter(rest))
        return std::nullopt;
    std::optional<ParsedDocument> parsed;
    if (!split_frontmatter(rest) && filled) {
        // The front matter may go on past the head: read the whole file, which must be UTF-8.
        auto whole = read_file_bytes(path);
        if (!whole || !utf8::is_valid(*whole))
            return std::nullopt;
        auto read = parse_frontmatter(*whole);
        if (read)
            parsed = std::move(*read);
    } else {
        parsed = try_parse_frontmatter(rest);
    }
    if (!parsed)
        return std::nullopt;
    return parsed->frontmatter.ostrel;
}

std::optional<std::string> containing_workspace_root(const OstrelConfig& config, std::string_view file_path)
{
    auto settings = read_user_config(config);
    if (!settings)
        return std::nullopt;
    return find_root_for_path(file_path, resolved_root_paths(settings->workspaces.roots));
}

} // namespace ostrel::chat_turn
