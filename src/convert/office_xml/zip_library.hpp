#pragma once

// libzip, opened the first time a package is read rather than at every launch: with the shared
// libcrypto, zlib and libbz2 it brings, it would add four libraries for the loader to map and
// relocate before `main`, and only imports of office documents use it. The header gives the types
// and constants; the functions are looked up once, when the library is first opened.

#include <zip.h>

#include "util/result.hpp"

namespace ostrel::convert::zip_library {

// The functions of libzip the package reader calls.
struct Library {
    decltype(&::zip_fdopen) fdopen = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_name_locate) name_locate = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_stat_init) stat_init = nullptr;
    decltype(&::zip_stat_index) stat_index = nullptr;
    decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_file_get_external_attributes) file_get_external_attributes = nullptr;
};

// The opened library, once per process; every later call answers the first one's outcome. Fails
// with the loader's sentence.
Result<const Library*> open_zip_library();

} // namespace ostrel::convert::zip_library
