#include "platform/fontconfig_library.hpp"

#include <string>

#include "platform/shared_library.hpp"

namespace ostrel::platform::fontconfig {

namespace {

// The soname the Debian package installs; the development link name may be missing on a user's machine.
constexpr const char* kSoname = "libfontconfig.so.1";

Result<void> fill(Library& f)
{
    void* handle = OSTREL_TRY(open_shared_library(kSoname, "fontconfig"));
    std::string missing;
    const bool all = look_up_symbol(handle, "FcInit", f.init, missing) &&
                     look_up_symbol(handle, "FcPatternCreate", f.pattern_create, missing) &&
                     look_up_symbol(handle, "FcPatternBuild", f.pattern_build, missing) &&
                     look_up_symbol(handle, "FcPatternDestroy", f.pattern_destroy, missing) &&
                     look_up_symbol(handle, "FcPatternGetString", f.pattern_get_string, missing) &&
                     look_up_symbol(handle, "FcObjectSetBuild", f.object_set_build, missing) &&
                     look_up_symbol(handle, "FcObjectSetDestroy", f.object_set_destroy, missing) &&
                     look_up_symbol(handle, "FcFontList", f.font_list, missing) &&
                     look_up_symbol(handle, "FcFontSetDestroy", f.font_set_destroy, missing) &&
                     look_up_symbol(handle, "FcGetDefaultLangs", f.get_default_langs, missing) &&
                     look_up_symbol(handle, "FcStrSetDestroy", f.str_set_destroy, missing) &&
                     look_up_symbol(handle, "FcStrListCreate", f.str_list_create, missing) &&
                     look_up_symbol(handle, "FcStrListNext", f.str_list_next, missing) &&
                     look_up_symbol(handle, "FcStrListDone", f.str_list_done, missing) &&
                     look_up_symbol(handle, "FcNameParse", f.name_parse, missing) &&
                     look_up_symbol(handle, "FcConfigSubstitute", f.config_substitute, missing) &&
                     look_up_symbol(handle, "FcDefaultSubstitute", f.default_substitute, missing) &&
                     look_up_symbol(handle, "FcFontMatch", f.font_match, missing);
    if (!all)
        return fail(missing_symbol_error("fontconfig", missing));
    return ok();
}

} // namespace

Result<const Library*> open_fontconfig()
{
    return open_library_once(&fill);
}

} // namespace ostrel::platform::fontconfig
