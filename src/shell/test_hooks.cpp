/*
 * Reads the test hooks through a lookup function given by the caller, and fetches the registered
 * ones for the rest of the program. A variable that is unset or empty leaves its hook at the
 * default, and so does a number that does not parse. Each text is copied or parsed before the next
 * lookup, so the lookup may reuse its buffer.
 */
#include "shell/test_hooks.hpp"

#include <cstdlib>

#include "shell/app.hpp"

namespace ostrel {

namespace {

// A whole decimal number above zero, else nothing.
std::optional<std::uint64_t> positive_number(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // `end` must have reached the terminator: "250" gives 250, while "250ms" stops at the "m" and
    // gives nothing, as does "0".
    if (!end || *end != '\0' || value == 0)
        return std::nullopt;
    return value;
}

} // namespace

TestHooks read_test_hooks(const std::function<const char*(const char* name)>& lookup)
{
    TestHooks hooks;
    if (const char* script = lookup(kDialogScriptVariable); script && *script)
        hooks.dialog_script = std::filesystem::path(script);
    if (const char* program = lookup(kRevealProgramVariable); program && *program)
        hooks.reveal_program = std::string(program);
    if (const char* host = lookup(kDeeplinkHostVariable); host && *host)
        hooks.deeplink_host = std::string(host);
    if (const char* ca_file = lookup(kDeeplinkCaFileVariable); ca_file && *ca_file)
        hooks.deeplink_ca_file = std::string(ca_file);
    if (const char* key = lookup(kUpdatePublicKeyVariable); key && *key)
        hooks.update_public_key = std::string(key);
    if (const char* marker = lookup(kConversionStallVariable); marker && *marker)
        hooks.conversion_stall = std::string(marker);
    // A malformed limit is dropped without a message and reads as if the variable were unset.
    hooks.conversion_stall_limit = positive_number(lookup(kConversionStallLimitVariable));
    // A switch, not a value: any text that is not empty turns it on, even "0".
    if (const char* probes = lookup(kConversionProbesVariable); probes && *probes)
        hooks.conversion_probes = true;
    hooks.conversion_memory = positive_number(lookup(kConversionMemoryVariable));
    hooks.conversion_slots = positive_number(lookup(kConversionSlotsVariable));
    if (const char* traceable = lookup(kTraceableVariable); traceable && *traceable)
        hooks.traceable = true;
    hooks.update_install_killed_at = positive_number(lookup(kUpdateInstallStopVariable));
    if (const char* folder = lookup(kProgramFolderVariable); folder && *folder)
        hooks.program_folder = std::filesystem::path(folder);
    if (const char* replies = lookup(kModelRepliesVariable); replies && *replies)
        hooks.model_replies = std::filesystem::path(replies);
    if (const char* script = lookup(kPageScriptVariable); script && *script)
        hooks.page_script = std::filesystem::path(script);
    return hooks;
}

TestHooks registered_test_hooks(App& app)
{
    // Handed out as a copy, so a caller's changes do not reach the registered hooks.
    if (auto hooks = app.services().try_get<TestHooks>())
        return *hooks;
    return {};
}

} // namespace ostrel
