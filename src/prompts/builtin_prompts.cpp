#include "prompts/builtin_prompts.hpp"

#include <cstdlib>
#include <set>

#include "bundled/prompts.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel::prompts {

namespace {

constexpr std::string_view k_config_fields[] = {"version", "prompts"};
constexpr std::string_view k_prompt_fields[] = {"description", "language", "system", "user"};

Result<SystemPrompt> read_system_prompt(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct SystemPrompt", k_prompt_fields));
    SystemPrompt prompt;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: prompt.description = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_string)).value_or(""); break;
        case 1: prompt.language = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_string)).value_or("en"); break;
        case 2: prompt.system = OSTREL_TRY(field->value.read_string()); break;
        case 3: prompt.user = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_string)); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(2));
    return prompt;
}

Result<PromptConfig> read_config(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct PromptConfig", k_config_fields));
    PromptConfig config;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: config.version = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_u32)).value_or(1); break;
        case 1: {
            auto prompts = OSTREL_TRY(field->value.read_map(decode::kMap));
            while (auto entry = OSTREL_TRY(prompts.next())) {
                if (config.prompts.contains(entry->key))
                    return fail(prompts.cursor().error_at(entry->key_mark, decode::duplicate_field(entry->key)));
                config.prompts.emplace(entry->key, OSTREL_TRY(read_system_prompt(entry->value)));
            }
            break;
        }
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(1));
    return config;
}

} // namespace

const SystemPrompt* PromptConfig::find(PromptId id) const
{
    auto found = prompts.find(prompt_id_name(id));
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
    if (!utf8::is_valid(text))
        return fail("Bundled prompts is not valid UTF-8");
    return OSTREL_TRY_CTX(read_prompt_config(text), "Failed to parse bundled prompts YAML");
}

const PromptConfig& builtin_prompt_config()
{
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
