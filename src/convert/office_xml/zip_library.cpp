/*
 * Loads libzip at run time and fills a table of function pointers that package code calls through.
 * The library is opened first, then its symbols are looked up by name; a failure at either step
 * becomes an error result instead of a table with gaps.
 */
#include "convert/office_xml/zip_library.hpp"

#include "platform/shared_library.hpp"

namespace ostrel::convert::zip_library {

namespace {

// The soname Debian's package installs; the development link name may be missing on a user's machine.
constexpr const char* kSoname = "libzip.so.4";
constexpr std::string_view kWhat = "libzip";

Result<void> fill(Library& f)
{
    void* handle = OSTREL_TRY(platform::open_shared_library(kSoname, kWhat));
    std::string missing;
    using platform::look_up_symbol;
    // The chain stops at the first symbol that is not found, leaving later pointers null, and
    // `missing` goes into the error. A new function needs both a field in Library and a line here.
    const bool all = look_up_symbol(handle, "zip_fdopen", f.fdopen, missing) &&
                     look_up_symbol(handle, "zip_discard", f.discard, missing) &&
                     look_up_symbol(handle, "zip_name_locate", f.name_locate, missing) &&
                     look_up_symbol(handle, "zip_fopen_index", f.fopen_index, missing) &&
                     look_up_symbol(handle, "zip_fread", f.fread, missing) &&
                     look_up_symbol(handle, "zip_fclose", f.fclose, missing) &&
                     look_up_symbol(handle, "zip_stat_init", f.stat_init, missing) &&
                     look_up_symbol(handle, "zip_stat_index", f.stat_index, missing) &&
                     look_up_symbol(handle, "zip_error_init_with_code", f.error_init_with_code, missing) &&
                     look_up_symbol(handle, "zip_error_strerror", f.error_strerror, missing) &&
                     look_up_symbol(handle, "zip_error_fini", f.error_fini, missing) &&
                     look_up_symbol(handle, "zip_get_num_entries", f.get_num_entries, missing) &&
                     look_up_symbol(handle, "zip_file_get_external_attributes", f.file_get_external_attributes, missing);
    if (!all)
        return fail(platform::missing_symbol_error(kWhat, missing));
    return ok();
}

} // namespace

Result<const Library*> open_zip_library()
{
    // `fill` is handed over rather than called, so the loading happens on the first request.
    return platform::open_library_once<Library>(fill);
}

} // namespace ostrel::convert::zip_library
