/*
 * Lists installed font families for a picker and tells whether one given family is installed. Both
 * start at `list_faces`, which opens and initialises fontconfig before any other helper touches
 * it. For the picker, each face is reduced to one name in a suitable language, then the names are
 * filtered, freed of duplicates and sorted. The fontconfig objects are held by smart pointers that
 * release them through the same function table.
 */
#include "platform/system_fonts.hpp"

#include "platform/fontconfig_library.hpp"
#include "util/text_case.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace ostrel::platform {

namespace {

// The opened library; only after `list_faces` opened it, which every listing begins with.
const fontconfig::Library& fc()
{
    return **fontconfig::open_fontconfig();
}

// The deleters reach the library through `fc()`, which is valid here because such an object can
// exist only once the library is open.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { fc().pattern_destroy(pattern); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { fc().object_set_destroy(set); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { fc().font_set_destroy(set); }
};
struct StrSetDeleter {
    void operator()(FcStrSet* set) const { fc().str_set_destroy(set); }
};

using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// Lists every installed face with its family names and their languages; `family` narrows the
// list to faces that fontconfig matches to that name (its own, case-blind matching).
Result<FontSetPtr> list_faces(const char* family)
{
    if (auto opened = fontconfig::open_fontconfig(); !opened)
        return fail("Failed to list system fonts: ", opened.error().message());
    if (!fc().init())
        return fail("Failed to list system fonts: fontconfig could not be initialised");
    // An empty pattern matches every face. The null at the end of the arguments closes the
    // variable-length list.
    PatternPtr pattern(family ? fc().pattern_build(nullptr, FC_FAMILY, FcTypeString, family, nullptr) : fc().pattern_create());
    // Listed faces carry only the properties named here, so code that reads another property from
    // a face must add it to this set.
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(fc().object_set_build(FC_FAMILY, FC_FAMILYLANG, nullptr));
    if (!pattern || !objects)
        return fail("Failed to list system fonts: out of memory");
    FontSetPtr faces(fc().font_list(nullptr, pattern.get(), objects.get()));
    if (!faces)
        return fail("Failed to list system fonts: fontconfig gave no font list");
    return faces;
}

// The user's languages, as fontconfig derives them from FC_LANG, LC_ALL, LC_CTYPE and LANG.
std::vector<std::string> user_languages()
{
    std::vector<std::string> languages;
    std::unique_ptr<FcStrSet, StrSetDeleter> defaults(fc().get_default_langs());
    // An empty list is a valid answer: the names then fall back to English or to the first one.
    if (!defaults)
        return languages;
    FcStrList* list = fc().str_list_create(defaults.get());
    if (!list)
        return languages;
    while (FcChar8* language = fc().str_list_next(list))
        languages.emplace_back(reinterpret_cast<const char*>(language));
    // Ends the walk and frees the iterator; the strings were copied above, so the result does not
    // depend on the set.
    fc().str_list_done(list);
    return languages;
}

// The primary language of a tag ("de" of "de-at" or "de_AT"), lower-cased.
std::string primary_language(std::string_view tag)
{
    std::string primary;
    for (char c : tag) {
        if (c == '-' || c == '_' || c == '.' || c == '@')
            break;
        // Only ASCII letters are changed, whatever the process locale.
        primary.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return primary;
}

// Whether two language tags name the same language, whatever their territories.
bool same_language(std::string_view a, std::string_view b)
{
    auto primary = primary_language(a);
    // Without the empty check, two tags with no primary part, such as "" and "-x", would count as
    // the same language.
    return !primary.empty() && primary == primary_language(b);
}

// The shown name of one face: in the user's language, else English, else the first it carries.
std::optional<std::string> shown_family_name(FcPattern* face, const std::vector<std::string>& languages)
{
    FcChar8* first = nullptr;
    // Also secures the last fallback: a face without any family name ends here, so `first` is set
    // from here on.
    if (fc().pattern_get_string(face, FC_FAMILY, 0, &first) != FcResultMatch)
        return std::nullopt;
    std::optional<std::string> english;
    // Names and their languages are parallel lists, read at the same index until the names run
    // out. The names are walked in the face's order, so with languages "de" and "fr" a face
    // listing its French name before its German one is shown in French.
    for (int index = 0;; ++index) {
        FcChar8* name = nullptr;
        if (fc().pattern_get_string(face, FC_FAMILY, index, &name) != FcResultMatch)
            break;
        FcChar8* language = nullptr;
        // A name without a language cannot be matched, but it can still be shown as `first`.
        if (fc().pattern_get_string(face, FC_FAMILYLANG, index, &language) != FcResultMatch)
            continue;
        const char* tag = reinterpret_cast<const char*>(language);
        for (const auto& wanted : languages)
            if (same_language(tag, wanted))
                return std::string(reinterpret_cast<const char*>(name));
        // Only remembered, since a later name may still be in the user's language.
        if (!english && same_language(tag, "en"))
            english = std::string(reinterpret_cast<const char*>(name));
    }
    if (english)
        return english;
    // The string belongs to the face's pattern, so a copy is returned.
    return std::string(reinterpret_cast<const char*>(first));
}

} // namespace

Result<std::vector<std::string>> enumerate_font_families()
{
    auto faces = OSTREL_TRY(list_faces(nullptr));
    auto languages = user_languages();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(faces->nfont));
    // A family with several faces, such as regular and bold, gives its name once for each;
    // duplicates stay in this result.
    for (int index = 0; index < faces->nfont; ++index)
        if (auto name = shown_family_name(faces->fonts[index], languages))
            names.push_back(std::move(*name));
    return names;
}

std::vector<std::string> picker_font_families(std::vector<std::string> names)
{
    // Compared with the lower-cased name and matched anywhere in it, so these must be lower case:
    // "Color Emoji" is hidden by "emoji".
    static constexpr std::string_view kHiddenParts[] = {"icon", "symbol", "emoji", "webdings", "wingdings"};
    std::set<std::string> kept;
    for (auto& name : names) {
        auto lowered = unicode_lowercase(name);
        bool hidden = std::any_of(std::begin(kHiddenParts), std::end(kHiddenParts),
                                  [&](std::string_view part) { return lowered.find(part) != std::string::npos; });
        if (hidden || name.starts_with('.') || name.starts_with('_'))
            continue;
        // The set drops exact duplicates only; "Alpha" and "alpha" both stay.
        kept.insert(std::move(name));
    }
    // Pairs each name with its lower-case form, worked out once and not in every comparison. The
    // set hands over Alpha, Zed, alpha; sorting by the lower-case form gives Alpha, alpha, Zed,
    // and the stable sort keeps names that differ only in case in the set's byte order.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(kept.size());
    for (const auto& name : kept)
        keyed.emplace_back(unicode_lowercase(name), name);
    // std::string compares by unsigned bytes through char_traits, which is the UTF-8 order with a
    // prefix before every longer text that begins with it.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> sorted;
    sorted.reserve(keyed.size());
    for (auto& [lowered, name] : keyed)
        sorted.push_back(std::move(name));
    return sorted;
}

Result<std::vector<std::string>> list_system_font_families()
{
    return picker_font_families(OSTREL_TRY(enumerate_font_families()));
}

bool font_family_installed(std::string_view family)
{
    // The name is passed on as a C string, which ends at the first NUL: "Abc\0x" would be looked
    // up as "Abc".
    if (family.empty() || family.find('\0') != std::string_view::npos)
        return false;
    std::string wanted(family);
    auto faces = list_faces(wanted.c_str());
    // A failed listing answers false, the same as a family that is not installed.
    if (!faces)
        return false;
    for (int face_idx = 0; face_idx < (*faces)->nfont; ++face_idx) {
        FcChar8* name = nullptr;
        // fontconfig's match ignores case, so the names are compared again byte for byte: "alpha"
        // is not found when the face says "Alpha". Every name of the face is tried, in whatever
        // language, not just the one the picker shows.
        for (int name_idx = 0; fc().pattern_get_string((*faces)->fonts[face_idx], FC_FAMILY, name_idx, &name) == FcResultMatch;
             ++name_idx)
            if (wanted == reinterpret_cast<const char*>(name))
                return true;
    }
    return false;
}

} // namespace ostrel::platform
