/*
 * Parses the compiled-in prompts document into a PromptConfig and hands out one shared copy for
 * the process. Field tables drive the reading: the config table reads the version and the prompts
 * map, and each map entry goes through the prompt table. parse_builtin_prompts gives its caller a
 * fresh value and reports failure, while builtin_prompt_config keeps the first result and treats
 * failure as fatal.
 */
#include "prompts/builtin_prompts.hpp"

#include <cstdlib>
#include <set>

#include "bundled/prompts.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel::prompts {

namespace {

using yaml::Cursor;

Result<void> read_name(const Cursor& value, SystemPrompt& prompt)
{
    // If read_optional yields nothing, the default is filled in here, which lets the member be a
    // plain string instead of an optional.
    prompt.name = OSTREL_TRY(value.read_optional(&Cursor::read_string)).value_or("");
    return ok();
}

Result<void> read_description(const Cursor& value, SystemPrompt& prompt)
{
    prompt.description = OSTREL_TRY(value.read_optional(&Cursor::read_string)).value_or("");
    return ok();
}

Result<void> read_language(const Cursor& value, SystemPrompt& prompt)
{
    prompt.language = OSTREL_TRY(value.read_optional(&Cursor::read_string)).value_or("en");
    return ok();
}

constexpr Field<SystemPrompt, Cursor> k_prompt_fields[] = {
    {"name", read_name},
    {"description", read_description},
    {"language", read_language},
    read_only_member<Cursor, &SystemPrompt::system>("system", Presence::Required),
    read_only_member<Cursor, &SystemPrompt::user>("user"),
};

Result<SystemPrompt> read_system_prompt(const Cursor& at)
{
    return yaml::read_record(at, "struct SystemPrompt", k_prompt_fields);
}

Result<void> read_version(const Cursor& value, PromptConfig& config)
{
    config.version = OSTREL_TRY(value.read_optional(&Cursor::read_u32)).value_or(1);
    return ok();
}

// A prompt named twice is refused at its second key.
Result<void> read_prompts(const Cursor& value, PromptConfig& config)
{
    auto prompts = OSTREL_TRY(value.read_map(decode::kMap));
    while (auto entry = OSTREL_TRY(prompts.next())) {
        // Checked before the entry's value is read, so a repeated name is reported as such even
        // when its second value is malformed too.
        if (config.prompts.contains(entry->key))
            return fail(prompts.cursor().error_at(entry->key_mark, decode::duplicate_field(entry->key)));
        config.prompts.emplace(entry->key, OSTREL_TRY(read_system_prompt(entry->value)));
    }
    return ok();
}

constexpr Field<PromptConfig, Cursor> k_config_fields[] = {
    {"version", read_version},
    {"prompts", read_prompts, nullptr, Presence::Required},
};

Result<PromptConfig> read_config(const Cursor& at)
{
    return yaml::read_record(at, "struct PromptConfig", k_config_fields);
}

} // namespace

const SystemPrompt* PromptConfig::find(PromptId id) const
{
    auto found = prompts.find(prompt_id_name(id));
    // The pointer refers into this config's map; it holds only while the config lives and the
    // entry is not erased.
    return found == prompts.end() ? nullptr : &found->second;
}

Result<PromptConfig> read_prompt_config(std::string_view text)
{
    return yaml::decode(text, read_config);
}

std::string_view builtin_prompts_text() { return bundled::prompts_yaml(); }

Result<PromptConfig> parse_builtin_prompts()
{
    auto text = builtin_prompts_text();
    // Checked before parsing so that bad bytes get their own message, not a YAML error.
    if (!utf8::is_valid(text))
        return fail("Bundled prompts is not valid UTF-8");
    return OSTREL_TRY_CTX(read_prompt_config(text), "Failed to parse bundled prompts YAML");
}

const PromptConfig& builtin_prompt_config()
{
    // A function-local static is initialized once even when threads race here; the others wait
    // until the lambda returns.
    static const PromptConfig config = [] {
        auto parsed = parse_builtin_prompts();
        if (!parsed) {
            // The text is fixed when the program is built: only a broken build gets here.
            log::get("ostrel_lib::prompts")->critical("bundled prompts must parse: {}", parsed.error().message());
            std::abort();
        }
        return std::move(*parsed);
    }();
    return config;
}

} // namespace ostrel::prompts
