/*
 * Answers lookups from the loaded prompt state, renders templates and turns user edits into
 * overlay writes. Lookups by id resolve to a name and end in one by-name search, which returns a
 * copy, so a render goes on with the text it started with even if a reload happens meanwhile.
 * Edits never touch the state in memory: they change the overlay file and then load everything
 * again, so what callers see always comes from a load.
 */
#include "prompts/prompt_registry.hpp"

#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::prompts {

namespace {

auto logger() { return log::get("ostrel_lib::prompts"); }

// The chat prompt's own example of the fill-in syntax, which the leftover probe passes over.
constexpr std::string_view k_fill_in_example = "[NAME] or {{NAME}}";
constexpr std::size_t k_probe_bytes = 80;

// Works on a copy of the output with each occurrence of the example cut out, then looks for "{{"
// with a "}}" somewhere after it. "Use [NAME] or {{NAME}} here" becomes "Use  here" and gives no
// warning, while "Dear {{user}}" gives one.
void warn_on_leftover_placeholder(std::string_view output)
{
    std::string probe;
    std::size_t at = 0;
    while (true) {
        auto found = output.find(k_fill_in_example, at);
        probe.append(output.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
        if (found == std::string_view::npos)
            break;
        at = found + k_fill_in_example.size();
    }
    auto open = probe.find("{{");
    if (open == std::string::npos || probe.find("}}", open) == std::string::npos)
        return;
    // Limits the excerpt to 80 bytes without splitting a UTF-8 character: continuation bytes have
    // the form 10xxxxxx, so the end steps back while it points at one. With the braces at byte 10
    // the end is 90; if a two-byte character fills bytes 89 and 90, the end becomes 89 and the
    // character is left out.
    std::size_t end = std::min(probe.size(), open + k_probe_bytes);
    while (end > open && end < probe.size() && (static_cast<unsigned char>(probe[end]) & 0xC0) == 0x80)
        --end;
    logger()->warn("[PromptRegistry] rendered prompt contains unfilled placeholder near: {}",
                   std::string_view(probe).substr(open, end - open));
}

} // namespace

bool template_mentions_placeholder(std::string_view text, std::string_view placeholder)
{
    // A plain text search, not a parse: "{{ P }}" with inner spaces is no match, while "{{#if P}}"
    // is enough even if the value itself is never printed.
    return text.find(str_cat("{{", placeholder, "}}")) != std::string_view::npos ||
           text.find(str_cat("{{{", placeholder, "}}}")) != std::string_view::npos ||
           text.find(str_cat("{{#if ", placeholder, "}}")) != std::string_view::npos;
}

Result<std::shared_ptr<PromptRegistry>> PromptRegistry::load(std::filesystem::path overlay_path)
{
    // The load must come first, because the next line moves the path into the new object.
    auto loaded = OSTREL_TRY(load_prompts(overlay_path));
    return std::shared_ptr<PromptRegistry>(new PromptRegistry(std::move(overlay_path), std::move(loaded)));
}

Result<void> PromptRegistry::reload()
{
    // File reading and parsing happen before the write lock is taken, so lookups wait only for the
    // swap, and a failed load returns with m_state untouched. m_overlay_mutation must not be
    // locked in here: the overlay edits call this while holding it, and a std::mutex cannot be
    // taken twice by one thread.
    auto loaded = OSTREL_TRY(load_prompts(m_overlay_path));
    std::unique_lock lock(m_lock);
    m_state = std::move(loaded);
    logger()->info("Reloaded {} prompts ({} customized)", m_state.config.prompts.size(), m_state.customized.size());
    return ok();
}

Result<SystemPrompt> PromptRegistry::get_prompt_entry(PromptId id) const
{
    return get_prompt_by_name(prompt_id_name(id));
}

Result<SystemPrompt> PromptRegistry::get_prompt_by_name(std::string_view name) const
{
    std::shared_lock lock(m_lock);
    auto found = m_state.config.prompts.find(name);
    if (found == m_state.config.prompts.end())
        return fail("Prompt not found: ", name);
    return found->second;
}

Result<std::string> PromptRegistry::get_prompt_texts(PromptId id) const
{
    return OSTREL_TRY(get_prompt_entry(id)).system;
}

bool PromptRegistry::is_prompt_customized(std::string_view name) const
{
    std::shared_lock lock(m_lock);
    return m_state.customized.contains(name);
}

std::vector<std::string> PromptRegistry::list_prompt_ids() const
{
    std::shared_lock lock(m_lock);
    std::vector<std::string> ids;
    for (const auto& [name, prompt] : m_state.config.prompts)
        ids.push_back(name);
    return ids;
}

std::size_t PromptRegistry::prompt_count() const
{
    std::shared_lock lock(m_lock);
    return m_state.config.prompts.size();
}

OverlayState PromptRegistry::overlay_state() const
{
    std::shared_lock lock(m_lock);
    return m_state.overlay_state;
}

Result<SystemPrompt> PromptRegistry::get_builtin_prompt(std::string_view name)
{
    // Needs no lock, since it never looks at m_state.
    const auto& builtin = builtin_prompt_config();
    auto found = builtin.prompts.find(name);
    if (found == builtin.prompts.end())
        return fail("Unknown prompt: ", name);
    return found->second;
}

Result<std::string> PromptRegistry::render_prompt_system(PromptId id, const handlebars::Value& variables) const
{
    auto prompt = OSTREL_TRY(get_prompt_entry(id));
    return render_prompt_template(prompt.system, variables);
}

Result<std::optional<std::string>> PromptRegistry::render_prompt_user(PromptId id, const handlebars::Value& variables) const
{
    auto prompt = OSTREL_TRY(get_prompt_entry(id));
    if (!prompt.user)
        return std::optional<std::string>();
    return std::optional<std::string>(OSTREL_TRY(render_prompt_template(*prompt.user, variables)));
}

Result<std::string> PromptRegistry::render_prompt_template(std::string_view text, const handlebars::Value& variables) const
{
    auto rendered = m_engine.render(text, variables);
    if (!rendered) {
        logger()->warn("Failed to render prompt template: {}", rendered.error().message());
        return fail("Failed to render prompt template");
    }
    warn_on_leftover_placeholder(*rendered);
    return rendered;
}

// The checks run in a fixed order and the first failure is reported: name, system syntax, then the
// user text's syntax, emptiness and placeholders, and last the system placeholders. Without a user
// text the whole user part is skipped.
Result<void> PromptRegistry::validate_prompt_override(std::string_view name, std::string_view system,
                                                      const std::optional<std::string>& user) const
{
    auto id = prompt_id_from_name(name);
    if (!id)
        return fail("Unknown prompt: ", name);
    auto empty = handlebars::Value::object();
    if (auto rendered = m_engine.render(system, empty); !rendered)
        return fail("Template does not parse as Handlebars: ", rendered.error().message());
    auto builtin = OSTREL_TRY(get_builtin_prompt(name));
    if (user) {
        if (auto rendered = m_engine.render(*user, empty); !rendered)
            return fail("User template does not parse as Handlebars: ", rendered.error().message());
        // Blank text is refused here only where the built-in prompt has a user template. For a
        // prompt without one, "  " goes on to the placeholder check.
        if (trim_white_space(*user).empty() && builtin.user)
            return fail("The user message template cannot be empty - this prompt sends the document content through it");
        for (auto placeholder : required_user_placeholders(*id))
            if (!template_mentions_placeholder(*user, placeholder))
                return fail("User template is missing the required placeholder {{{", placeholder,
                            "}}} - the app fills it at runtime and the feature depends on it");
    }
    for (auto placeholder : required_system_placeholders(*id))
        if (!template_mentions_placeholder(system, placeholder))
            return fail("Template is missing the required placeholder {{", placeholder,
                        "}} - the app fills it at runtime and other features depend on it");
    return ok();
}

Result<void> PromptRegistry::rewrite_overlay(const std::function<void(PromptOverlay&)>& edit)
{
    // Held from the read to the end of the reload. Otherwise two saves could start from the same
    // file content, and the later write would drop the entry of the earlier one.
    std::lock_guard mutation(m_overlay_mutation);
    auto read = read_prompt_overlay(m_overlay_path);
    // Anything but an ok file counts as no entries, so the first save after an invalid or legacy
    // file leaves an overlay with just the edited prompt.
    PromptOverlay overlay = read.state == OverlayState::Ok ? std::move(read.overlay) : PromptOverlay{};
    edit(overlay);
    OSTREL_TRY_VOID(write_prompt_overlay(m_overlay_path, overlay));
    // If this fails the file is already changed, but lookups keep giving the earlier prompts until
    // a later reload succeeds.
    return reload();
}

Result<void> PromptRegistry::save_prompt_override(std::string_view name, const std::string& system,
                                                  const std::optional<std::string>& user)
{
    OSTREL_TRY_VOID(validate_prompt_override(name, system, user));
    auto builtin = OSTREL_TRY(get_builtin_prompt(name));
    PromptOverlayEntry entry;
    // Builds the entry from the differences alone. With built-in texts "A" and "B", saving "A" and
    // "C" stores only the user text "C"; saving "A" and "B", or "A" with no user text, leaves the
    // entry empty and so erases it below.
    if (system != builtin.system)
        entry.system = system;
    if (user && !(builtin.user && *builtin.user == *user))
        entry.user = *user;
    std::string key(name);
    return rewrite_overlay([&](PromptOverlay& overlay) {
        if (!entry.system && !entry.user)
            overlay.erase(key);
        else
            overlay.insert_or_assign(key, entry);
    });
}

Result<void> PromptRegistry::remove_prompt_override(std::string_view name)
{
    // The name is not checked, so an entry whose name fits no prompt can be removed too. Removing
    // a name without an entry still writes and reloads.
    std::string key(name);
    return rewrite_overlay([&](PromptOverlay& overlay) { overlay.erase(key); });
}

Result<void> PromptRegistry::clear_prompt_overrides()
{
    // Skips the read that other edits do, as no existing entry is to be kept.
    std::lock_guard mutation(m_overlay_mutation);
    OSTREL_TRY_VOID(write_prompt_overlay(m_overlay_path, {}));
    return reload();
}

} // namespace ostrel::prompts
