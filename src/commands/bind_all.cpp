/*
 * Builds the table of commands the page can call. It starts from an empty table and passes it by
 * reference through one bind function after another, each adding its group's handlers to the same
 * object. The handlers of the app_core and app_data groups look up their services in the call
 * itself, so for them the table can be filled before any service exists.
 */
#include "app/bind_commands.hpp"
#include "commands/app_core.hpp"
#include "commands/settings.hpp"
#include "commands/legal.hpp"
#include "commands/secrets.hpp"
#include "commands/kv_settings.hpp"
#include "commands/fonts_changelog.hpp"
#include "commands/file_first.hpp"
#include "commands/file_moves.hpp"
#include "commands/documents.hpp"
#include "commands/workspace.hpp"
#include "commands/draft_snapshots.hpp"
#include "commands/outline.hpp"
#include "commands/app_data.hpp"
#include "commands/index_database.hpp"
#include "commands/indexing.hpp"
#include "commands/embeddings.hpp"
#include "commands/semantic_search.hpp"
#include "commands/ostrel_batch.hpp"
#include "commands/ostrel_checks.hpp"
#include "commands/ostrel_run.hpp"
#include "commands/ostrels.hpp"
#include "commands/ostrel_sql.hpp"
#include "commands/recipe_folder.hpp"
#include "commands/file_dialogs.hpp"
#include "commands/chat_history.hpp"
#include "commands/prompts.hpp"
#include "commands/hub.hpp"
#include "commands/model_downloads.hpp"
#include "commands/local_engine.hpp"
#include "commands/workspace_search.hpp"
#include "commands/cancel.hpp"
#include "commands/chat.hpp"
#include "commands/costs.hpp"
#include "commands/playbook.hpp"
#include "commands/llm.hpp"
#include "commands/inline_insert.hpp"
#include "commands/document_memory.hpp"
#include "commands/convert.hpp"
#include "commands/export.hpp"
#include "commands/export_pdf.hpp"
#include "commands/doc_templates.hpp"
#include "commands/placeholders.hpp"
#include "commands/deeplink.hpp"
#include "commands/import_classification.hpp"

namespace ostrel {

// A new group takes two edits, the include and a call here. The include alone compiles but binds
// nothing, so the group's commands would be absent from the table. Each run makes a new,
// independent table.
CommandHandlers bind_all_commands()
{
    CommandHandlers handlers;
    // Command names are plain strings in one table shared by all groups, so a new name has to be
    // checked against every group and not just its own.
    bind_app_core_commands(handlers);
    bind_settings_commands(handlers);
    bind_legal_commands(handlers);
    bind_secrets_commands(handlers);
    bind_kv_settings_commands(handlers);
    bind_fonts_changelog_commands(handlers);
    bind_file_first_commands(handlers);
    bind_file_moves_commands(handlers);
    bind_documents_commands(handlers);
    bind_workspace_commands(handlers);
    bind_draft_snapshots_commands(handlers);
    bind_outline_commands(handlers);
    bind_app_data_commands(handlers);
    bind_index_database_commands(handlers);
    bind_indexing_commands(handlers);
    bind_embeddings_commands(handlers);
    bind_semantic_search_commands(handlers);
    bind_workspace_search_commands(handlers);
    bind_recipe_folder_commands(handlers);
    bind_ostrel_check_commands(handlers);
    bind_ostrel_commands(handlers);
    bind_ostrel_sql_commands(handlers);
    bind_ostrel_run_commands(handlers);
    bind_ostrel_batch_commands(handlers);
    bind_file_dialogs_commands(handlers);
    bind_chat_history_commands(handlers);
    bind_prompts_commands(handlers);
    bind_hub_commands(handlers);
    bind_model_download_commands(handlers);
    bind_local_engine_commands(handlers);
    bind_cancel_commands(handlers);
    bind_chat_commands(handlers);
    bind_cost_commands(handlers);
    bind_playbook_commands(handlers);
    // No include above carries the name of this group or of the next one, so their declarations
    // arrive through another header; an include that seems unused may be the one that brings them.
    bind_playbook_exception_commands(handlers);
    bind_remediation_commands(handlers);
    bind_llm_commands(handlers);
    bind_inline_insert_commands(handlers);
    bind_document_memory_commands(handlers);
    bind_convert_commands(handlers);
    bind_export_commands(handlers);
    bind_export_pdf_commands(handlers);
    bind_doc_templates_commands(handlers);
    bind_placeholder_commands(handlers);
    bind_import_classification_commands(handlers);
    bind_deeplink_commands(handlers);
    // The table is returned by value and may be moved on the way out, so a bind function must not
    // keep the reference it was given.
    return handlers;
}

} // namespace ostrel
