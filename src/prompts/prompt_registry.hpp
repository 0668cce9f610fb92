#pragma once

// The prompt registry: the effective prompts (the built-in ones with the user's overlay applied),
// rendering by id, and the user's overrides.
//
// State: the last load (effective prompts, the names the overlay changed, the overlay's state)
// behind a read-write lock, replaced only as a whole by a reload. Lookups hold the read lock only
// to copy a prompt out; templates render outside any lock. Every read-modify-write of the overlay
// file, and the reload after it, runs under the overlay mutex, which is always taken before the
// write lock. A reload that fails leaves the previous state in force.
//
// Shared by every AI feature and the prompt commands; any thread may call it.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "prompts/prompt_overlay.hpp"
#include "handlebars/template_engine.hpp"

namespace ostrel::prompts {

class PromptRegistry {
public:
    // Loads the prompts with the overlay at `overlay_path`. Fails only when the built-in prompts
    // do not parse ("Bundled prompts must parse: ...").
    static Result<std::shared_ptr<PromptRegistry>> load(std::filesystem::path overlay_path);

    const std::filesystem::path& overlay_path() const { return m_overlay_path; }

    // Loads afresh from the overlay path and replaces the whole state ("Reloaded N prompts (M
    // customized)" at info level). Fails with the load's error, keeping the previous state.
    Result<void> reload();

    // Lookups.
    Result<SystemPrompt> get_prompt_entry(PromptId id) const;            // "Prompt not found: " + name
    Result<SystemPrompt> get_prompt_by_name(std::string_view name) const; // "Prompt not found: " + name
    Result<std::string> get_prompt_texts(PromptId id) const;              // the system template, unrendered
    bool is_prompt_customized(std::string_view name) const;
    std::vector<std::string> list_prompt_ids() const;
    std::size_t prompt_count() const;
    OverlayState overlay_state() const;
    // The built-in prompt of that name (never the effective one); "Unknown prompt: " + name.
    static Result<SystemPrompt> get_builtin_prompt(std::string_view name);

    // Rendering. `render_prompt_user` gives none for a prompt without a user template.
    Result<std::string> render_prompt_system(PromptId id, const handlebars::Value& variables) const;
    Result<std::optional<std::string>> render_prompt_user(PromptId id, const handlebars::Value& variables) const;
    // One template text: "Failed to render prompt template" on failure (the engine's error is
    // logged). An output that still holds "{{...}}" (other than the chat prompt's own example
    // "[NAME] or {{NAME}}") is logged as a warning, never refused.
    Result<std::string> render_prompt_template(std::string_view text, const handlebars::Value& variables) const;

    // The first problem of an override, with the texts the page shows: an unknown name, a system
    // or user text that does not render with no variables, an empty user text where the prompt
    // sends the document through it, a required placeholder left out.
    Result<void> validate_prompt_override(std::string_view name, std::string_view system,
                                          const std::optional<std::string>& user) const;

    // Validates, stores in the overlay only what differs from the built-in prompt (removing the
    // entry when nothing does), writes the file and reloads. A failed write does not reload.
    Result<void> save_prompt_override(std::string_view name, const std::string& system, const std::optional<std::string>& user);
    // Removes the entry of `name` (if any), writes the file and reloads.
    Result<void> remove_prompt_override(std::string_view name);
    // Writes an empty overlay (the file removed, or moved aside when invalid or legacy) and reloads.
    Result<void> clear_prompt_overrides();

private:
    PromptRegistry(std::filesystem::path overlay_path, LoadedPrompts loaded)
        : m_overlay_path(std::move(overlay_path)), m_state(std::move(loaded))
    {
    }

    // The overlay's entries when the file is ok, else none; `edit` changes them; then write and reload.
    Result<void> rewrite_overlay(const std::function<void(PromptOverlay&)>& edit);

    const std::filesystem::path m_overlay_path;
    handlebars::TemplateEngine m_engine;
    mutable std::shared_mutex m_lock;
    LoadedPrompts m_state;
    std::mutex m_overlay_mutation;
};

// Whether `text` mentions the placeholder: "{{P}}", "{{{P}}}" or "{{#if P}}" appears in it as it stands.
bool template_mentions_placeholder(std::string_view text, std::string_view placeholder);

} // namespace ostrel::prompts
