#include "commands/workspace_search.hpp"

#include "search/workspace_text_search.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"

namespace ostrel {

void bind_workspace_search_commands(CommandHandlers& handlers)
{
    // Asynchronous: a search of the whole workspace reads every note. Every configured root is searched, whatever its indexing flag; a root that no
    // longer resolves (a folder gone, "~" without a home) is left out without a word.
    // The answer is written as JSON text while the hits are found: a common word over a large
    // workspace gives hundreds of MB of hits, held once rather than as hits, a tree and its text.
    handlers.bind_json_text("search_workspace_files", [](CommandCall& call) -> Result<JsonText> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto query = OSTREL_TRY(call.arg<std::string>("query"));
        auto limit = OSTREL_TRY(call.optional_arg<std::uint64_t>("limit")).value_or(search::kDefaultSearchLimit);
        const UserConfig settings = OSTREL_TRY(load_user_config(*config));
        const std::vector<std::string> folders = resolved_root_paths(settings.workspaces.roots);
        const std::vector<std::filesystem::path> roots(folders.begin(), folders.end());
        // A transport that sends the answer while it is written gets it so; the responder
        // completes it for any other.
        auto answer = OSTREL_TRY(search::stream_workspace_json(roots, query, limit));
        return JsonText(std::move(answer.beginning), std::move(answer.rest));
    });
}

} // namespace ostrel
