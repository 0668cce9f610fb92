#include "shell/test_hooks.hpp"

#include "shell/app.hpp"

namespace ostrel {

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
    return hooks;
}

TestHooks registered_test_hooks(App& app)
{
    if (auto hooks = app.services().try_get<TestHooks>())
        return *hooks;
    return {};
}

} // namespace ostrel
