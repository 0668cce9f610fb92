/*
 * Answers one search call by turning the model's JSON input into a SearchRequest, running one of
 * three searches and wrapping the resulting SearchText as the tool's outcome. semantic_search
 * picks the route: files on disk when indexing is off, the working copy when the open document has
 * no embeddings, the vector table otherwise. Failures on the way are logged or turned into text
 * for the model, so callers get an outcome and no error Result. The two helpers that run SQL here
 * hold the database lock until they return.
 */
#include "chat_tools/semantic_search_tool.hpp"

#include <algorithm>
#include <filesystem>

#include "chat_tools/log_targets.hpp"
#include "chat_tools/text_match.hpp"
#include "database/database.hpp"
#include "database/gc/garbage_collector.hpp"
#include "embeddings/embedding_models.hpp"
#include "engine/embedding_server.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "search/semantic/semantic_search.hpp"
#include "settings/settings_store.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"

namespace ostrel::chat_tools {

namespace {

auto logger() { return log::get(std::string(kToolsAsyncLogTarget)); }

struct SearchRequest {
    std::string query;
    std::uint64_t limit = kDefaultSearchLimit;
    std::string scope = "document";
    // Only the exact scope "all" searches every document; any other one means the open document.
    bool all() const { return scope == "all"; }
};

// The flag stays false for "nothing found" and for an unready model, so the model reads those as
// ordinary answers; only texts built with an explicit true are reported as tool errors.
struct SearchText {
    std::string text;
    bool is_error = false;
};

// Only an input that is no object, or a query that is missing or no string, is refused. A limit or
// scope of the wrong type keeps its default: limit 25 becomes 10, while -3 or "7" leaves it at 5.
// An empty query string passes.
std::optional<SearchRequest> read_request(const nlohmann::ordered_json& input)
{
    if (!input.is_object())
        return std::nullopt;
    const auto query = input.find("query");
    if (query == input.end() || !query->is_string())
        return std::nullopt;
    SearchRequest request;
    request.query = query->get<std::string>();
    if (const auto limit = input.find("limit"); limit != input.end()) {
        // The unsigned test must come first. is_number_integer is also true for unsigned values,
        // and one above the signed 64-bit maximum would turn negative when read as int64.
        if (limit->is_number_unsigned())
            request.limit = std::min(limit->get<std::uint64_t>(), kMaxSearchLimit);
        else if (limit->is_number_integer() && limit->get<std::int64_t>() >= 0)
            request.limit = std::min(static_cast<std::uint64_t>(limit->get<std::int64_t>()), kMaxSearchLimit);
    }
    if (const auto scope = input.find("scope"); scope != input.end() && scope->is_string())
        request.scope = scope->get<std::string>();
    return request;
}

// The stored file of the document; none without an index row or a path.
Result<std::optional<std::string>> document_file_path(Database& db, std::string_view document_id)
{
    auto locked = db.lock();
    auto query = OSTREL_TRY(locked->prepare("SELECT file_path FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(query.bind(1, document_id));
    if (!OSTREL_TRY(query.step()))
        return std::optional<std::string>();
    // A row whose file_path is NULL gives an empty optional, the same answer as no row at all.
    return OSTREL_TRY(query.get<std::optional<std::string>>(0));
}

// Whether the document is in the index and not yet embedded.
Result<bool> document_needs_embedding(Database& db, std::string_view document_id)
{
    auto locked = db.lock();
    // The IS NULL test is needed because in SQL a NULL compared with <> gives NULL, which would
    // leave out documents that have no status yet. EXISTS yields exactly one row, 0 for an unknown
    // id, so whether step found a row need not be checked.
    auto query = OSTREL_TRY(locked->prepare("SELECT EXISTS(SELECT 1 FROM document_index WHERE id = ?1 "
                                            "AND (embed_status IS NULL OR embed_status <> 'embedded'))"));
    OSTREL_TRY_VOID(query.bind(1, document_id));
    OSTREL_TRY(query.step());
    return OSTREL_TRY(query.get<std::int64_t>(0)) != 0;
}

// The user is asking about a document the index has not embedded: its chunking moves to the
// front of the queue. Never changes the answer.
void promote_for_indexing(Database& db, const std::string& document_id)
{
    // A failed lookup is treated like "not needed": promotion is a side effect, and the search
    // goes on without it.
    auto needed = document_needs_embedding(db, document_id);
    if (!needed || !*needed)
        return;
    if (auto queued = indexing::enqueue_indexing_job(db, document_id, "chunk", kAskedAboutPriority, std::nullopt))
        logger()->info("semantic_search: promoted {} in the indexing queue (user is asking about it)", document_id);
    else
        logger()->warn("semantic_search: could not promote {} in the indexing queue: {}", document_id,
                       queued.error().message());
}

// Searches the text in memory, with "(open document)" standing where a hit would carry its file
// path. The note's length is taken off the budget before the hits are formatted: 1000 leaves 837,
// and 163 or less leaves 0, since the unsigned subtraction would otherwise wrap to a huge budget.
SearchText search_open_document_text(const SearchRequest& request, std::uint64_t budget, std::string_view content)
{
    const auto hits = search::search_file_lines(content, "(open document)", request.query, request.limit);
    if (hits.empty())
        return {str_cat("No text matches for '", request.query, "' in this document (semantic index not ready yet).")};
    // 163 rather than the note's 160 characters and the two line feeds: kept as the texts'
    // budget has always been.
    return {str_cat("Note: this document is not in the semantic index yet (new, still being indexed, or outside your "
                    "workspace folders). Exact text matches from the open document:\n\n",
                    format_text_hits(hits, request.query, false, request.limit, budget > 163 ? budget - 163 : 0))};
}

// No application, no config and unreadable settings all give an empty list, which the caller
// answers by falling back to the context's workspace root.
std::vector<std::filesystem::path> configured_folders(const ToolCallContext& context)
{
    std::vector<std::filesystem::path> folders;
    if (context.app)
        if (auto config = context.app->services().try_get<OstrelConfig>())
            if (auto settings = load_user_config(*config))
                for (const auto& root : settings->workspaces.roots)
                    folders.emplace_back(root.path);
    return folders;
}

// Indexing is off: the text of the files, the open document's own file in document scope.
SearchText search_workspace_text_fallback(const SearchRequest& request, ToolCallContext& context)
{
    const auto& document_id = context.working_copy.document_id;
    std::optional<std::string> path;
    if (!request.all()) {
        // A database error counts as "no path" here, so a failed lookup cannot widen a document
        // search to other files.
        path = document_file_path(*context.db, document_id).value_or(std::nullopt);
        if (!path) {
            // Without its file the open document has no lines on disk; other files' lines would
            // read as its own, and would reach the model without the user's consent to a
            // workspace-wide search.
            logger()->warn("semantic_search: no file_path for document_id={}, searching no other files", document_id);
            return {format_text_hits({}, request.query, false, request.limit, context.max_result_chars)};
        }
        // The error_code overload reports a missing or unreadable path as false instead of
        // throwing, and the search then goes on through the folders below.
        std::error_code error;
        if (std::filesystem::is_regular_file(*path, error))
            return {format_text_hits(search::search_file_text(*path, request.query, request.limit), request.query, false,
                                     request.limit, context.max_result_chars)};
    }

    // Reached in scope "all", and in document scope when the stored path is not a regular file at
    // the moment.
    auto roots = configured_folders(context);
    if (roots.empty()) {
        if (!context.workspace_root)
            return {"Search unavailable: no workspace folders configured.", true};
        roots.emplace_back(*context.workspace_root);
    }
    // In document scope the hits of other files are dropped afterwards, so three times as many are
    // asked for: a limit of 5 fetches up to 15 before the filter.
    auto hits = search::search_workspace_text(roots, request.query, request.all() ? request.limit : request.limit * 3);
    if (!hits) {
        logger()->error("semantic_search: text search failed: {}", hits.error().message());
        return {"Text search failed: " + hits.error().message(), true};
    }
    // path is set only in document scope. The comparison is an exact string match, so a hit must
    // spell the path just as the index row does.
    if (path)
        std::erase_if(*hits, [&](const search::WorkspaceSearchHit& hit) { return hit.file_path != *path; });
    return {format_text_hits(*hits, request.query, request.all(), request.limit, context.max_result_chars)};
}

std::string no_result_text(const SearchRequest& request)
{
    return request.all() ? str_cat("No relevant content found for '", request.query, "'")
                         : str_cat("No relevant content found for '", request.query, "' in this document");
}

// Runs model lookup, query embedding with nearest-chunk search, chunk loading and formatting, in
// that order. Trouble up to and including the vector search gives the "unavailable" text without
// an error flag; a failure to load the chunks found is reported as an error.
SearchText search_by_meaning(const SearchRequest& request, ToolCallContext& context)
{
    Database& db = *context.db;
    auto model = load_default_embedding_model(db);
    if (!model) {
        logger()->warn("semantic_search: no embedding model: {}", model.error().message());
        return {std::string(kSemanticUnavailableText)};
    }
    // Without an application a failed Result is built by hand, so both cases go through the same
    // error branch below.
    auto embedder = context.app ? engine::local_embedder_for_model(*context.app, model->name)
                                : Result<std::unique_ptr<engine::EmbeddingProvider>>(fail("no application"));
    if (!embedder) {
        logger()->warn("semantic_search: failed to create provider: {}", embedder.error().message());
        return {std::string(kSemanticUnavailableText)};
    }
    // The query is lower-cased as every chunk text was before it was embedded, so both sides of
    // the comparison are alike.
    const auto filter = request.all() ? std::nullopt : std::optional<std::string>(context.working_copy.document_id);
    // An empty filter searches every document. The distance bound is looked up by model name, so
    // it must come from the same model that embeds the query.
    auto nearest = search::query_nearest_chunks(db, request.query, **embedder, request.limit, filter,
                                                search::match_distance_bound(model->name));
    if (!nearest) {
        logger()->warn("semantic_search: vector search failed: {}", nearest.error().message());
        return {std::string(kSemanticUnavailableText)};
    }
    if (nearest->empty())
        return {no_result_text(request)};
    auto hits = search::load_chunks_by_ids(db, *nearest);
    if (!hits) {
        logger()->error("semantic_search: failed to enrich results: {}", hits.error().message());
        return {"Search failed: " + hits.error().message(), true};
    }
    // Separate from the check on nearest, because the ids found may load no chunks. It also keeps
    // the division by hits->size() below from dividing by zero.
    if (hits->empty())
        return {no_result_text(request)};

    // Several hits can come from one document. Sorting first is required because std::unique
    // removes only neighbouring equals: b, a, b becomes a, b, and each document is passed on once.
    std::vector<std::string> documents;
    for (const auto& hit : *hits)
        documents.push_back(hit.document_id);
    std::sort(documents.begin(), documents.end());
    documents.erase(std::unique(documents.begin(), documents.end()), documents.end());
    touch_last_accessed(db, documents);

    // Built from the working copy and not from the index, so the sections and anchors offered are
    // those of the text as it stands now.
    const auto outline = documents::build_document_outline(context.working_copy.content);
    // Each fragment gets an equal share: 12000 characters over 5 hits allow 2400 bytes of text
    // each.
    const std::uint64_t cap = context.max_result_chars / hits->size();
    std::string body;
    for (std::size_t index = 0; index < hits->size(); ++index) {
        if (index > 0)
            body += "\n---\n";
        body += format_chunk_fragment((*hits)[index], index + 1, cap, request.all(), context.working_copy.document_id,
                                      outline);
    }
    // The caps cover only the fragment texts. Headings, separators and the opening line come on
    // top, so the whole is cut once more to the result limit.
    return {truncate_chars_trimmed(str_cat("Found ", hits->size(), " relevant fragments for '", request.query,
                                           "' (semantic search):\n\n", body),
                                   context.max_result_chars)};
}

} // namespace

ToolCallOutcome semantic_search(const nlohmann::ordered_json& input, ToolCallContext& context)
{
    const auto request = read_request(input);
    if (!request)
        return ToolCallOutcome{"Missing required parameter: query", {}, std::nullopt, true};
    Database& db = *context.db;
    const auto& document_id = context.working_copy.document_id;

    // A setting that cannot be read counts as indexing off, which leads to the plain text search.
    const bool indexing = search::is_indexing_enabled(db).value_or(false);
    logger()->info("semantic_search: query='{}', limit={}, scope={}, document_id={}, indexing={}", request->query,
                   request->limit, request->scope, document_id, indexing ? "true" : "false");

    SearchText result;
    if (!indexing) {
        result = search_workspace_text_fallback(*request, context);
    } else if (!request->all() && !search::document_has_embeddings(db, document_id)) {
        logger()->info("semantic_search: document {} has no embeddings yet, exact-text fallback", document_id);
        // The document is promoted only when the context has a workspace root; the text search
        // below runs either way.
        if (context.workspace_root)
            promote_for_indexing(db, document_id);
        // The working copy itself, edits of this turn included, so the index cannot lag here.
        auto text = search_open_document_text(*request, context.max_result_chars, context.working_copy.content);
        return ToolCallOutcome{std::move(text.text), {}, std::nullopt, text.is_error};
    } else {
        result = search_by_meaning(*request, context);
    }
    // Added after the result was cut to its budget, so the note is never truncated but can push
    // the text past max_result_chars. The working-copy route has returned before this point.
    if (!result.is_error && context.index_may_lag)
        result.text += str_cat("\n\n", kIndexLagNote);
    return ToolCallOutcome{std::move(result.text), {}, std::nullopt, result.is_error};
}

} // namespace ostrel::chat_tools
