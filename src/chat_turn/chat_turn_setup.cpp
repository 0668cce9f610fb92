/*
 * Prepares a chat turn up to its first model request: it picks the model and tools, builds the
 * prompt, opens the token account, refreshes the document's index and routes the turn.
 * set_up_chat_turn runs these steps over one TurnState, which earlier steps fill and later ones
 * read. Tools are chosen first because the prompt's wording and the index steps depend on the
 * flags set there, and the prompt is built before the token account because the account starts
 * from the prompt's zone sizes. A base prompt that cannot be rendered ends the set-up with an
 * error; the other lookups fall back to a default or are logged.
 */
#include <cmath>

#include "chat_context/guidance_blocks.hpp"
#include "chat_context/user_context_block.hpp"
#include "chat_turn/answer_memory.hpp"
#include "chat_turn/search_consent.hpp"
#include "chat_turn/turn_state.hpp"
#include "chat_turn/user_instructions.hpp"
#include "database/gc/garbage_collector.hpp"
#include "engine/chat_engine.hpp"
#include "engine/chat_engine_settings.hpp"
#include "engine/installed_model.hpp"
#include "filesystem/write_guard.hpp"
#include "indexing/chunk_store/chunk_hash_check.hpp"
#include "indexing/embed_on_open.hpp"
#include "indexing/indexing_switch.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "prompts/capabilities.hpp"
#include "prompts/prompt_registry.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_turn {

namespace {

using chat_context::ModelTier;
using providers::ProviderType;

constexpr std::string_view kLocalProviderName = "llamacpp";
constexpr std::uint32_t kCloudIterations = 10;

auto logger()
{
    return log::get(kChatLogTarget);
}

std::string debug_text(const std::optional<std::string>& value)
{
    return value ? "Some(\"" + *value + "\")" : std::string("None");
}

// Counts runs of bytes between white space, so leading, trailing and repeated spaces add nothing:
// "  a bc " gives 2 and an empty text 0.
std::uint64_t count_words(std::string_view text)
{
    std::uint64_t words = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // White space may take more than one byte, so the position moves on by the length found
        // and not by one.
        const std::size_t space = white_space_length_at(text, pos);
        if (space > 0) {
            pos += space;
            continue;
        }
        // The word is counted at its first byte; the inner loop then skips the rest of it, so that
        // it is not counted again.
        ++words;
        while (pos < text.size() && white_space_length_at(text, pos) == 0)
            ++pos;
    }
    return words;
}

// ceil(bytes × 0.25), within 32 bits.
std::uint32_t document_tokens(std::string_view content)
{
    const double tokens = std::ceil(static_cast<double>(content.size()) * 0.25);
    // The cap is tested before the cast because converting a double outside the target type's
    // range is undefined behaviour in C++.
    return tokens >= 4294967295.0 ? 4294967295U : static_cast<std::uint32_t>(tokens);
}

// The cloud has a fixed budget. A local turn gets one iteration per 4000 document tokens, held
// within 12 and 32, plus 8, hence 20 to 40: an empty document gives 12 + 8 = 20, and 100000 tokens
// give 25 + 8 = 33.
std::uint32_t iteration_budget(bool is_cloud, std::uint32_t doc_tokens)
{
    if (is_cloud)
        return kCloudIterations;
    return std::min(std::max(doc_tokens / 4000, 12U), 32U) + 8;
}

std::shared_ptr<engine::ChatEngineHandle> chat_engine(App& app)
{
    return app.services().try_get<engine::ChatEngineHandle>();
}

// The first source that yields a model wins: the request's own choice, then for the local provider
// the saved model and the model of the running server, and last the provider's default.
std::string resolve_model(const ChatTurnServices& services, const ChatTurnInput& input,
                          const std::optional<std::filesystem::path>& models_folder)
{
    if (input.model)
        return *input.model;
    if (services.provider->name() == kLocalProviderName) {
        // A saved model counts only while it is still found in the models folder; otherwise the
        // choice falls through to the running server.
        if (services.database && models_folder)
            if (auto saved = engine::read_local_chat_model(*services.database))
                if (engine::find_installed_model(*models_folder, *saved))
                    return *saved;
        if (auto handle = chat_engine(services.app))
            if (auto running = handle->running_server_snapshot())
                return running->model_id;
    }
    return services.provider->default_model();
}

// True only with a database, an indexing switch that was read and is on, and an installed
// embedding model; a switch that could not be read counts as off. Callers rely on true implying a
// non-null database.
bool embeddings_ready(Database* database, const std::optional<std::filesystem::path>& models_folder)
{
    if (!database)
        return false;
    auto enabled = ::ostrel::read_indexing_enabled(*database);
    return enabled && *enabled && default_embedding_model_installed(*database, models_folder);
}

// Text for the log alone. It tells a missing block from one whose fields are all unset, and gives
// constraints as a count, not as their texts.
std::string memory_block_record(const std::optional<DocumentMemoryBlock>& block)
{
    if (!block)
        return "not found";
    if (!block->document_type && !block->language && !block->tone && !block->focus && block->constraints.empty())
        return "present but empty";
    return "present (type=" + debug_text(block->document_type) + " lang=" + debug_text(block->language) +
           " tone=" + debug_text(block->tone) + " constraints=" + std::to_string(block->constraints.size()) +
           " focus=" + debug_text(block->focus) + ")";
}

// Without a configuration, or when the settings cannot be read, the list is empty and the turn
// still goes on.
std::vector<std::string> configured_roots(const OstrelConfig* config)
{
    std::vector<std::string> roots;
    if (!config)
        return roots;
    auto settings = read_user_config(*config);
    if (!settings)
        return roots;
    for (const auto& root : settings->workspaces.roots)
        roots.push_back(root.path);
    return roots;
}

// Rendering counts as on unless loaded settings say otherwise, so a missing configuration or a
// failed load gives true.
bool render_mermaid(const OstrelConfig* config)
{
    if (!config)
        return true;
    auto settings = load_user_config(*config);
    return settings ? settings->editor.render_mermaid : true;
}

// A document that exists only in the editor ("virtual://") and has no chunks yet is embedded for
// the chat before the first request. Embedding on open takes editor-only documents alone, so the
// file of an external document (one outside every root) is not read here at all: reading it would
// only hold the whole file in memory for nothing.
void embed_unindexed_document(const ChatTurnServices& services, const ChatTurnDocument& document,
                              const ChatTurnInput& input)
{
    // Both pointers are dereferenced unchecked: the caller must have a database, which
    // embeddings_ready guarantees, and a file path.
    Database& database = *services.database;
    const std::string& path = *input.file_path;
    if (!path.starts_with(indexing::kVirtualPathPrefix)) {
        // Only a document outside the workspace roots is logged; one inside a root is passed over
        // silently.
        if (!input.workspace_root)
            log::get("ostrel_lib::services::embed_on_open")
                ->debug("[EmbedOnOpen] external doc {} is not embedded on open", path);
        return;
    }
    if (trim_white_space(document.content).empty())
        return;
    // Only a lookup that succeeds and finds chunks stops here; when the lookup itself fails, the
    // document is embedded all the same.
    auto chunked = indexing::document_has_chunks(database, document.id);
    if (chunked && *chunked)
        return;
    indexing::embed_document_on_open(services.app, database, document.id, path, document.content, document.title);
}

bool index_lags_behind(const ChatTurnServices& services, const ChatTurnDocument& document, bool ready)
{
    // This test also guards the dereference of the database below, since ready is false without
    // one.
    if (!ready)
        return false;
    // The title is compared along with the content. A check that fails is logged and reported as
    // not lagging, so it never blocks the turn.
    auto same = indexing::compare_chunk_hashes(*services.database, document.id, document.content, document.title);
    if (!same) {
        logger()->warn("[Chat] buffer-freshness check failed: {}", same.error().message());
        return false;
    }
    return !*same;
}


// 1–5. The model and the tools offered to it: all that the flags allow, when the model calls tools.
void choose_model_and_tools(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state)
{
    state.all_tools = chat_tools::build_chat_tools();
    // Stays empty when the folder cannot be determined; resolve_model then skips the saved model.
    std::optional<std::filesystem::path> models_folder;
    if (auto folder = engine::models_dir(services.app))
        models_folder = *folder;
    // Has to be known before the schema variant and the tool support are asked for, as both depend
    // on the model.
    state.resolved_model = resolve_model(services, input, models_folder);

    state.tool_flags.embeddings_ready = embeddings_ready(services.database, models_folder);
    // Without a registry, or when listing fails, the flag keeps its initial value.
    if (services.ostrel_registry)
        if (auto listed = services.ostrel_registry->list_registry_ostrels())
            state.tool_flags.ostrels_available = !listed->empty();
    state.tool_flags.cloud = state.is_cloud();
    state.tool_flags.schema_variant = chat_tools::tool_complexity_for_model(services.provider->name(), state.resolved_model);
    // Selection reads the flags, so all of them must be set above this line; a flag set later
    // would not change the offer.
    state.offered_tools = chat_context::select_chat_tools(state.all_tools, state.tool_flags);

    state.model_tools = services.provider->supports_tools(state.resolved_model, {});
    // For a model that cannot call tools, offered_tools is still filled but request_tools gains
    // nothing, so the request carries no tools from here.
    if (state.model_tools) {
        for (const auto& tool : state.offered_tools)
            state.request_tools.push_back(chat_context::to_provider_tool(tool));
    } else {
        logger()->warn("[Chat] Model '{}' does not support tool calling. Running text-only.", state.resolved_model);
    }
    logger()->info("[Chat] Resolved {} tools (embeddings={}, ostrels={}, complexity={}, model_tools={})",
                   state.request_tools.size(), state.tool_flags.embeddings_ready, state.tool_flags.ostrels_available,
                   chat_tools::complexity_name(state.tool_flags.schema_variant), state.model_tools);
}

// 6–8. The system prompt: the document chat's, with the Ostrels and tools on offer, and the
// grounding of a model without tools.
Result<std::string> base_system_prompt(const ChatTurnServices& services, const ChatTurnInput& input, const TurnState& state)
{
    // The fallback text stays in place unless a registry renders something non-empty, so the
    // template variable is never blank for want of Ostrels.
    std::string ostrels_block(chat_context::kNoOstrelsBlock);
    if (services.ostrel_registry)
        if (std::string rendered = chat_context::render_available_ostrels(*services.ostrel_registry); !rendered.empty())
            ostrels_block = std::move(rendered);
    // Follows model_tools and not the offered list: a model that cannot call tools must not be
    // told about tools that its request leaves out.
    const std::string tools_overview = state.model_tools ? chat_context::render_tools_overview(state.offered_tools)
                                                         : std::string(chat_context::kNoToolsBlock);
    const handlebars::Value variables = {
        {"has_tools", state.model_tools}, {"available_ostrels", ostrels_block}, {"tools_overview", tools_overview}};
    // A failure here is returned to the caller, since no turn can run without its base prompt.
    std::string base_prompt = OSTREL_TRY(services.prompt_registry.render_prompt_system(prompts::PromptId::DocumentChat, variables));
    if (!state.model_tools) {
        // The grounding is an addition: when its entry cannot be read, the turn goes on with the
        // base prompt and a warning.
        if (auto grounding = services.prompt_registry.get_prompt_entry(prompts::PromptId::NonToolGrounding))
            base_prompt += "\n\n" + grounding->system;
        else
            logger()->warn("[Chat] Non-tool grounding prompt unavailable: {}", grounding.error().message());
    }
    logger()->info("[Chat] Memory block: {}", memory_block_record(input.memory_block));
    return base_prompt;
}

// 10. What the prompt pipeline is given besides the history and the message.
chat_context::ChatPromptInput prompt_input_of(const ChatTurnServices& services, const ChatTurnDocument& document,
                                              const ChatTurnInput& input, const TurnState& state, std::string base_prompt)
{
    chat_context::ChatPromptInput prompt_input;
    prompt_input.base_system_prompt = std::move(base_prompt);
    prompt_input.title = document.title;
    prompt_input.document_id = document.id;
    prompt_input.summary = document.summary;
    prompt_input.attachments = input.attachments;
    // A manifest that cannot be loaded leaves the capabilities as they were initialised and does
    // not stop the turn.
    if (auto manifest = prompts::capability_manifest())
        prompt_input.capabilities = (*manifest)->capabilities;
    prompt_input.enabled_features = chat_context::session_capability_ids(render_mermaid(services.config));
    prompt_input.user_preferences = read_user_instructions(services.database);
    prompt_input.memory_block = input.memory_block;
    prompt_input.operational_state = chat_context::build_operational_state(input.user_context);
    prompt_input.user_context = input.user_context;
    // Only a model without tools gets the document's text at this point, as it has no tool call to
    // fetch it with.
    if (!state.model_tools)
        prompt_input.document_content = document.content;
    if (auto instruction = services.prompt_registry.get_prompt_entry(prompts::PromptId::MemoryBootstrapInstruction))
        prompt_input.memory_bootstrap_instruction = instruction->system;
    // Counted over the whole text even when the content itself is not handed to the pipeline.
    prompt_input.word_count = count_words(document.content);
    prompt_input.semantic_search_available = state.tool_flags.embeddings_ready;
    // The small prompt tier follows the tool schema chosen for the model, so prompt and tool
    // descriptions are simplified together.
    prompt_input.small_tier = state.tool_flags.schema_variant == chat_tools::ToolComplexity::Simplified;
    return prompt_input;
}

// 11. The prompt in the turn's state: the system text and its cache blocks, the messages, the zones.
void take_prompt(chat_context::ChatPrompt& prompt, TurnState& state)
{
    // Moves the system text, blocks and messages out of the prompt. older_messages and zone_b must
    // stay untouched here, because later steps still read them.
    state.system = std::move(prompt.system_text);
    // An empty list leaves system_blocks unset, so a reader can tell "no cache blocks" from the
    // optional alone.
    if (!prompt.system_blocks.empty())
        state.system_blocks = std::move(prompt.system_blocks);
    state.messages = std::move(prompt.messages);
    state.content_truncation = prompt.content_truncation;
    state.zones = prompt.stats;
    // The index of the last message, 4 for a list of five. The test for an empty list is needed
    // because size() - 1 would wrap to a huge index.
    if (!state.messages.empty())
        state.markers.turn_start = state.messages.size() - 1;
}

// 12. What the messages dropped from the prompt said about tone and language, kept in the file.
void keep_style_of_dropped_messages(const ChatTurnServices& services, const ChatTurnInput& input,
                                    const chat_context::ChatPrompt& prompt)
{
    if (prompt.older_messages.empty()) {
        logger()->debug("[Chat] No evicted messages — memory block unchanged");
        return;
    }
    logger()->info("[Chat] Memory extraction: processing {} evicted messages for memory updates", prompt.older_messages.size());
    if (!input.file_path) {
        logger()->debug("[Chat] No file_path — memory block not persisted (file is source of truth)");
        return;
    }
    // Only role and content are carried over. The result of the write is discarded below, so a
    // failed write does not end the turn.
    std::vector<providers::ChatMessage> evicted;
    for (const auto& [role, content] : prompt.older_messages)
        evicted.push_back({role, content, {}});
    (void)persist_style_directives(services.write_guard, *input.file_path, evicted);
}

// 13. The token account: the context budget the prompt leaves.
void open_token_account(TurnState& state)
{
    const auto& zones = state.zones;
    // The system share is zone A, the preferences and zone B; the history zones C and D are added
    // only for the budget.
    const std::uint32_t system_tokens =
        saturating_add(saturating_add(zones.zone_a_tokens, zones.preferences_tokens), zones.zone_b_tokens);
    logger()->info("[Chat] Prompt pipeline: system={}tok history={}msg({}C+{}D) util={:.0f}%", system_tokens,
                   zones.zone_c_messages + zones.zone_d_messages, zones.zone_c_messages, zones.zone_d_messages,
                   static_cast<double>(zones.utilisation) * 100.0);
    // The account opens with the whole prompt as used: a system share of 4000 with 500 in zone C
    // and 1500 in zone D starts at 6000 tokens.
    state.budget = initial_context_budget(state.is_cloud(), state.running_context,
                                          saturating_add(saturating_add(system_tokens, zones.zone_c_tokens),
                                                         zones.zone_d_tokens));
}

// 14–16. The document's last use, its embedding and the freshness of its index.
void refresh_document(const ChatTurnServices& services, const ChatTurnDocument& document, const ChatTurnInput& input,
                      TurnState& state)
{
    // Noting the last use needs only a database, so it also happens when embeddings are not ready.
    if (services.database) {
        const std::vector<std::string> ids{document.id};
        touch_last_accessed(*services.database, ids);
    }
    if (state.tool_flags.embeddings_ready && input.file_path)
        embed_unindexed_document(services, document, input);
    // Comes after the embedding step, so the comparison sees whatever chunks that step has stored
    // by then.
    state.index_lags = index_lags_behind(services, document, state.tool_flags.embeddings_ready);
}

// 17. Routing: the tiers that plan and carry out the turn.
void route_turn(const ChatTurnInput& input, const chat_context::ChatPrompt& prompt, TurnState& state)
{
    logger()->debug("[Chat] System prompt: {} chars, {} cache blocks, zone_b={}chars", state.system.size(),
                    state.system_blocks ? state.system_blocks->size() : 0, prompt.zone_b.size());
    logger()->debug("[Chat] Sending {} history messages (first role={}, last role={})", state.messages.size(),
                    state.messages.empty() ? "none" : state.messages.front().role,
                    state.messages.empty() ? "none" : state.messages.back().role);
    // A plan counts as in progress only when the page sent a user context that holds one.
    const bool plan_in_progress = input.user_context && input.user_context->pending_plan.has_value();
    const bool is_cloud = state.is_cloud();
    // A model named in the request overrides the router; the message and a pending plan are then
    // not considered.
    state.routing = input.model ? chat_context::user_model_override(is_cloud)
                                : chat_context::route_chat_model(input.message, is_cloud, plan_in_progress);
    logger()->info("[Router] planning={} execution={} auto={} reason='{}' model={}",
                   chat_context::tier_display_name(state.routing.planning),
                   chat_context::tier_display_name(state.routing.execution), state.routing.automatic,
                   state.routing.reason, debug_text(input.model));
    // The turn starts on the planning tier; the execution tier stays available in routing.
    state.tier = state.routing.planning;
}

// 18–20. What the loop starts from: the roots, the working copy, the iteration budget, the consent.
void prepare_loop(const ChatTurnServices& services, const ChatTurnDocument& document, const ChatTurnInput& input,
                  TurnState& state)
{
    state.workspace_roots = configured_roots(services.config);
    state.working_copy = {document.id, document.title, document.content};
    // Without a memory block the language keeps its initial value.
    if (input.memory_block)
        state.document_language = input.memory_block->language;
    // Sized from the document alone, not from the prompt, so a long history does not raise the
    // iteration budget.
    const std::uint32_t doc_tokens = document_tokens(document.content);
    state.max_iterations = iteration_budget(state.is_cloud(), doc_tokens);
    logger()->info("[Chat] tool-call budget: {} iterations ({}, ~{} doc tokens)", state.max_iterations,
                   state.is_cloud() ? "Cloud" : "Local", doc_tokens);
    // Consent is looked for in the current message only; the history is not passed, so earlier
    // messages play no part in this check.
    state.search_consent = has_workspace_search_consent(input.message);
}

} // namespace

Result<TurnState> set_up_chat_turn(const ChatTurnServices& services, const ChatTurnDocument& document,
                                   const ChatTurnInput& input)
{
    TurnState state;
    // The mark comes from the provider type, whereas resolve_model goes by the provider's name.
    state.markers.is_cloud = services.provider_type == ProviderType::Cloud;
    choose_model_and_tools(services, input, state);
    std::string base_prompt = OSTREL_TRY(base_system_prompt(services, input, state));
    // Asked of the local engine only. With no engine handle the value stays unset, and the token
    // account then assumes the default local window of 8192.
    if (!state.is_cloud())
        if (auto handle = chat_engine(services.app))
            state.running_context = handle->running_context_size();
    // Receives the request's model, which may be absent, and not the resolved one. The prompt must
    // live until route_turn, which still reads it.
    chat_context::ChatPrompt prompt = chat_context::build_chat_prompt(
        services.provider_type, input.model, state.running_context,
        prompt_input_of(services, document, input, state, std::move(base_prompt)), input.history, input.message);
    take_prompt(prompt, state);
    keep_style_of_dropped_messages(services, input, prompt);
    open_token_account(state);
    refresh_document(services, document, input, state);
    route_turn(input, prompt, state);
    prepare_loop(services, document, input, state);
    return state;
}

} // namespace ostrel::chat_turn
