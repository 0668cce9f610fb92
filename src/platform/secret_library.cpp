/*
 * Fills the table of libsecret functions and hands out the one shared copy. GLib is opened first,
 * then libsecret, then each function is looked up; a failure at any step becomes the outcome that
 * every later call gets.
 */
#include "platform/secret_library.hpp"

#include <string>

#include "platform/shared_library.hpp"

namespace ostrel::platform::secret {

namespace {

constexpr const char* kLibsecret = "libsecret-1.so.0";

Result<void> fill(Library& f)
{
    (void)OSTREL_TRY(glib::open_glib());
    void* secret = OSTREL_TRY(open_shared_library(kLibsecret, "libsecret"));
    std::string missing;
    // The chain stops at the first function not found, so `missing` holds exactly that name and
    // the later slots stay null. Such a table is not handed out, because the failure is returned
    // instead.
    const bool all = look_up_symbol(secret, "secret_service_get_sync", f.service_get_sync, missing) &&
                     look_up_symbol(secret, "secret_service_get_session_algorithms",
                                    f.service_get_session_algorithms, missing) &&
                     look_up_symbol(secret, "secret_service_clear_sync", f.service_clear_sync, missing) &&
                     look_up_symbol(secret, "secret_service_lookup_sync", f.service_lookup_sync, missing) &&
                     look_up_symbol(secret, "secret_service_store_sync", f.service_store_sync, missing) &&
                     look_up_symbol(secret, "secret_value_new", f.value_new, missing) &&
                     look_up_symbol(secret, "secret_value_get", f.value_get, missing) &&
                     look_up_symbol(secret, "secret_value_unref", f.value_unref, missing);
    if (!all)
        return fail(missing_symbol_error("libsecret", missing));
    return ok();
}

} // namespace

Result<const Library*> open_libsecret()
{
    // The kept table belongs to the `Library` type, so this one is separate from GLib's.
    return open_library_once(&fill);
}

} // namespace ostrel::platform::secret
