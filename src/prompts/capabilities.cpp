#include "prompts/capabilities.hpp"

#include <algorithm>
#include <mutex>

#include "bundled/prompts.hpp"
#include "util/decode_messages.hpp"
#include "util/str_cat.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel::prompts {

namespace {

constexpr std::string_view k_manifest_fields[] = {"version", "capabilities"};
constexpr std::string_view k_capability_fields[] = {"id", "feature", "scope", "prompt", "eval"};
constexpr std::string_view k_prompt_fields[] = {"full", "simple"};
constexpr std::string_view k_scope_names[] = {"static", "session"};

Result<CapabilityPrompt> read_prompt(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct CapabilityPrompt", k_prompt_fields));
    CapabilityPrompt prompt;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: prompt.full = OSTREL_TRY(field->value.read_string()); break;
        case 1: prompt.simple = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_string)); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    return prompt;
}

Result<Capability> read_capability(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct Capability", k_capability_fields));
    Capability capability;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: capability.id = OSTREL_TRY(field->value.read_string()); break;
        case 1: capability.feature = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_string)); break;
        case 2:
            capability.scope = static_cast<CapabilityScope>(OSTREL_TRY(field->value.read_variant(k_scope_names)));
            break;
        case 3: capability.prompt = OSTREL_TRY(read_prompt(field->value)); break;
        case 4: capability.eval = OSTREL_TRY(field->value.read_string()); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    OSTREL_TRY_VOID(map.require(2));
    OSTREL_TRY_VOID(map.require(3));
    OSTREL_TRY_VOID(map.require(4));
    return capability;
}

Result<CapabilityManifest> read_manifest(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct CapabilityManifest", k_manifest_fields));
    CapabilityManifest manifest;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: manifest.version = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_u32)).value_or(0); break;
        case 1: {
            if (field->value.is_null())
                break;
            auto items = OSTREL_TRY(field->value.read_sequence());
            while (auto item = OSTREL_TRY(items.next()))
                manifest.capabilities.push_back(OSTREL_TRY(read_capability(*item)));
            break;
        }
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    return manifest;
}

} // namespace

Result<CapabilityManifest> read_capability_manifest(std::string_view text)
{
    return yaml::decode(text, read_manifest);
}

Result<void> validate_capability_manifest(const CapabilityManifest& manifest)
{
    if (manifest.version != kCapabilityManifestVersion)
        return fail("capabilities.yaml declares version ", manifest.version, " but this build supports version ",
                    kCapabilityManifestVersion, " — bump the loader alongside the manifest schema");
    for (std::size_t idx = 0; idx < manifest.capabilities.size(); ++idx) {
        const auto& capability = manifest.capabilities[idx];
        if (trim_white_space(capability.id).empty())
            return fail("capabilities.yaml has an entry with an empty id");
        for (std::size_t earlier = 0; earlier < idx; ++earlier)
            if (manifest.capabilities[earlier].id == capability.id)
                return fail("capabilities.yaml has a duplicate capability id: '", capability.id, "'");
        if (trim_white_space(capability.prompt.full).empty())
            return fail("capability '", capability.id, "' has an empty prompt.full");
        if (trim_white_space(capability.eval).empty())
            return fail("capability '", capability.id,
                        "' is missing its eval set reference — every entry must point at an eval file (evals/capabilities/…)");
    }
    return ok();
}

Result<const CapabilityManifest*> capability_manifest()
{
    static const Result<CapabilityManifest> manifest = []() -> Result<CapabilityManifest> {
        auto parsed = read_capability_manifest(bundled::capabilities_yaml());
        if (!parsed)
            return fail("bundled capabilities.yaml is invalid: parsing capabilities.yaml: ", parsed.error().message());
        if (auto valid = validate_capability_manifest(*parsed); !valid)
            return fail("bundled capabilities.yaml failed validation: ", valid.error().message());
        return parsed;
    }();
    if (!manifest)
        return fail(manifest.error());
    return &*manifest;
}

std::optional<std::string> select_capability_prompts(std::span<const Capability> capabilities, CapabilityScope scope,
                                                     std::span<const std::string> enabled_features, ModelTier tier)
{
    std::string joined;
    bool any = false;
    for (const auto& capability : capabilities) {
        if (capability.scope != scope)
            continue;
        if (capability.feature &&
            std::find(enabled_features.begin(), enabled_features.end(), *capability.feature) == enabled_features.end())
            continue;
        const std::string* text = &capability.prompt.full;
        if (tier == ModelTier::Small) {
            if (!capability.prompt.simple)
                continue;
            text = &*capability.prompt.simple;
        }
        auto trimmed = trim_white_space(*text);
        if (trimmed.empty())
            continue;
        if (any)
            joined += "\n\n";
        joined += trimmed;
        any = true;
    }
    if (!any)
        return std::nullopt;
    return joined;
}

} // namespace ostrel::prompts
