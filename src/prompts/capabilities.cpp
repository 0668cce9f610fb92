/*
 * Loads the bundled capabilities manifest and picks the prompt texts that suit a chat. Reading
 * runs through nested field tables, from manifest to capability to prompt, and checks shape only;
 * validate_capability_manifest then checks the version and the contents. capability_manifest
 * chains the two and caches the outcome. select_capability_prompts is independent of that cache:
 * it works on whichever capabilities the caller passes.
 */
#include "prompts/capabilities.hpp"

#include <algorithm>
#include <mutex>

#include "bundled/prompts.hpp"
#include "util/decode_messages.hpp"
#include "util/str_cat.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel::prompts {

namespace {

using yaml::Cursor;

// The order must match CapabilityScope, because read_scope casts the index of the matched name
// straight to the enum: "static" is 0 and so Static, "session" is 1 and so Session.
constexpr std::string_view k_scope_names[] = {"static", "session"};

constexpr Field<CapabilityPrompt, Cursor> k_prompt_fields[] = {
    read_only_member<Cursor, &CapabilityPrompt::full>("full", Presence::Required),
    read_only_member<Cursor, &CapabilityPrompt::simple>("simple"),
};

Result<CapabilityPrompt> read_prompt(const Cursor& at)
{
    return yaml::read_record(at, "struct CapabilityPrompt", k_prompt_fields);
}

Result<void> read_scope(const Cursor& value, Capability& capability)
{
    capability.scope = static_cast<CapabilityScope>(OSTREL_TRY(value.read_variant(k_scope_names)));
    return ok();
}

constexpr Field<Capability, Cursor> k_capability_fields[] = {
    read_only_member<Cursor, &Capability::id>("id", Presence::Required),
    read_only_member<Cursor, &Capability::feature>("feature"),
    {"scope", read_scope, nullptr, Presence::Required},
    read_by<Cursor, &Capability::prompt, read_prompt>("prompt", Presence::Required),
    read_only_member<Cursor, &Capability::eval>("eval", Presence::Required),
};

Result<Capability> read_capability(const Cursor& at)
{
    return yaml::read_record(at, "struct Capability", k_capability_fields);
}

Result<void> read_version(const Cursor& value, CapabilityManifest& manifest)
{
    // 0 stands for a version that was not given. It can't equal the supported version 1, so such a
    // manifest reads without error and is refused in validation.
    manifest.version = OSTREL_TRY(value.read_optional(&Cursor::read_u32)).value_or(0);
    return ok();
}

// A null list holds no capabilities.
Result<void> read_capabilities(const Cursor& value, CapabilityManifest& manifest)
{
    if (value.is_null())
        return ok();
    auto items = OSTREL_TRY(value.read_sequence());
    while (auto item = OSTREL_TRY(items.next()))
        manifest.capabilities.push_back(OSTREL_TRY(read_capability(*item)));
    return ok();
}

constexpr Field<CapabilityManifest, Cursor> k_manifest_fields[] = {
    {"version", read_version},
    {"capabilities", read_capabilities},
};

Result<CapabilityManifest> read_manifest(const Cursor& at)
{
    return yaml::read_record(at, "struct CapabilityManifest", k_manifest_fields);
}

} // namespace

Result<CapabilityManifest> read_capability_manifest(std::string_view text)
{
    return yaml::decode(text, read_manifest);
}

Result<void> validate_capability_manifest(const CapabilityManifest& manifest)
{
    // The version is tested before the entries, so a manifest of another version is reported as
    // that and not by some entry that breaks this version's rules.
    if (manifest.version != kCapabilityManifestVersion)
        return fail("capabilities.yaml declares version ", manifest.version, " but this build supports version ",
                    kCapabilityManifestVersion, " — bump the loader alongside the manifest schema");
    for (std::size_t idx = 0; idx < manifest.capabilities.size(); ++idx) {
        const auto& capability = manifest.capabilities[idx];
        if (trim_white_space(capability.id).empty())
            return fail("capabilities.yaml has an entry with an empty id");
        // Compares with the earlier entries only, so each pair is tested once and the error arises
        // at the later one. Ids are compared untrimmed: "a" and "a " count as different, though a
        // blank id was refused above.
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
    // The static holds the whole Result, so a failure is cached as well: later calls return the
    // same error without parsing again.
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
    // Points into the static above, so the pointer stays valid after the call and callers don't
    // own it.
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
            // There is no fallback to the full text: on the small tier a capability without a
            // simple text contributes nothing.
            if (!capability.prompt.simple)
                continue;
            text = &*capability.prompt.simple;
        }
        auto trimmed = trim_white_space(*text);
        // Skipped before the separator is added, so a blank text leaves no extra gap. With texts
        // "A", "  " and "B" the result is "A", one blank line, "B".
        if (trimmed.empty())
            continue;
        if (any)
            joined += "\n\n";
        joined += trimmed;
        any = true;
    }
    // Returns no value rather than an empty string, so the caller can tell that there is no block
    // to insert.
    if (!any)
        return std::nullopt;
    return joined;
}

} // namespace ostrel::prompts
