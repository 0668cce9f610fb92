#pragma once

// fontconfig, opened the first time the program lists or looks up fonts (see shared_library.hpp
// for why). The header gives the types and constants; the functions below are the only ones of
// the library the program calls.

#include <fontconfig/fontconfig.h>

#include "util/result.hpp"

namespace ostrel::platform::fontconfig {

struct Library {
    decltype(&::FcInit) init = nullptr;
    decltype(&::FcPatternCreate) pattern_create = nullptr;
    decltype(&::FcPatternBuild) pattern_build = nullptr;
    decltype(&::FcPatternDestroy) pattern_destroy = nullptr;
    decltype(&::FcPatternGetString) pattern_get_string = nullptr;
    decltype(&::FcObjectSetBuild) object_set_build = nullptr;
    decltype(&::FcObjectSetDestroy) object_set_destroy = nullptr;
    decltype(&::FcFontList) font_list = nullptr;
    decltype(&::FcFontSetDestroy) font_set_destroy = nullptr;
    decltype(&::FcGetDefaultLangs) get_default_langs = nullptr;
    decltype(&::FcStrSetDestroy) str_set_destroy = nullptr;
    decltype(&::FcStrListCreate) str_list_create = nullptr;
    decltype(&::FcStrListNext) str_list_next = nullptr;
    decltype(&::FcStrListDone) str_list_done = nullptr;
    decltype(&::FcNameParse) name_parse = nullptr;
    decltype(&::FcConfigSubstitute) config_substitute = nullptr;
    decltype(&::FcDefaultSubstitute) default_substitute = nullptr;
    decltype(&::FcFontMatch) font_match = nullptr;
};

// Opens fontconfig once per process; every later call answers the first one's outcome. Fails with
// the loader's sentence.
Result<const Library*> open_fontconfig();

} // namespace ostrel::platform::fontconfig
