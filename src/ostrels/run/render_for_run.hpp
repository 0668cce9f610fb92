#pragma once

// A recipe rendered for one model call on a selection or a document: the page sends the rendered
// prompts to the model itself. On the way it refuses what a single call cannot do (a Playbook
// Check recipe, a document too large for the local model) and completes the context with the
// document's language from its file.

#include <string_view>

#include "ostrels/execution_context.hpp"
#include "ostrels/ostrel_render.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;
class Database;
class OstrelRegistry;

// In this order: a `playbook_verdicts` recipe is refused ("Playbook Check runs only through its
// own launch window, on the whole document."); with a provider text that resolve_provider reads,
// a content that would need sections the local engine cannot size is refused ("This document
// (~N tokens) needs a larger local context window ..."); the document's language is completed;
// then the recipe is rendered. A render failure (a missing recipe among them) is logged with
// "render_ostrel(<id>) failed: " and gives its message followed by its causes.
Result<RenderedOstrel> render_ostrel_for_run(App& app, Database& db, const OstrelRegistry& registry, std::string_view id,
                                             ExecutionContext context, std::string_view provider_text);

} // namespace ostrel
