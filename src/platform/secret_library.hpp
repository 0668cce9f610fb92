#pragma once

// libsecret, opened (after GLib, see glib_library.hpp) the first time the keychain is reached.

#include <libsecret/secret.h>

#include "platform/glib_library.hpp"
#include "util/result.hpp"

namespace ostrel::platform::secret {

struct Library {
    decltype(&::secret_service_get_sync) service_get_sync = nullptr;
    decltype(&::secret_service_get_session_algorithms) service_get_session_algorithms = nullptr;
    decltype(&::secret_service_clear_sync) service_clear_sync = nullptr;
    decltype(&::secret_service_lookup_sync) service_lookup_sync = nullptr;
    decltype(&::secret_service_store_sync) service_store_sync = nullptr;
    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
};

// Opens libsecret (after GLib) once per process.
Result<const Library*> open_libsecret();

} // namespace ostrel::platform::secret
