/*
 * Builds a FontFamily from two font files and shares it through a static map guarded by a mutex.
 * Each file and its optional siblings are added to a fontconfig configuration as application
 * fonts, and the family name is then read back from that same configuration. Only when these steps
 * succeed is a Pango font map made and given the configuration; the family owns both from there
 * on.
 */
#include "export/pdf_renderer/font_family.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <map>

namespace ostrel::pdf {

namespace {

// Frees the configuration on each early return of for_files, until release() hands it to the
// family.
struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};

// The family names fontconfig reads from the application font of `file` in `config`.
std::vector<std::string> families_of(FcConfig* config, const std::string& file)
{
    std::vector<std::string> names;
    // The application set holds just the files added by hand, so an installed system font can't be
    // taken for `file`.
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    if (fonts == nullptr)
        return names;
    for (int font_idx = 0; font_idx < fonts->nfont; ++font_idx) {
        FcChar8* found_file = nullptr;
        if (FcPatternGetString(fonts->fonts[font_idx], FC_FILE, 0, &found_file) != FcResultMatch ||
            file != reinterpret_cast<const char*>(found_file))
            continue;
        FcChar8* family = nullptr;
        // A pattern can carry several family names; the index climbs until fontconfig reports no
        // match, and for_files keeps the first.
        for (int name_idx = 0; FcPatternGetString(fonts->fonts[font_idx], FC_FAMILY, name_idx, &family) == FcResultMatch;
             ++name_idx)
            names.emplace_back(reinterpret_cast<const char*>(family));
    }
    return names;
}

} // namespace

std::filesystem::path sibling_face(const std::filesystem::path& regular, std::string_view suffix)
{
    // Nothing is taken off the stem: with "-Bold", "Mono-Regular.ttf" gives
    // "Mono-Regular-Bold.ttf", not "Mono-Bold.ttf".
    return regular.parent_path() / str_cat(regular.stem().string(), suffix, regular.extension().string());
}

Result<std::shared_ptr<FontFamily>> FontFamily::for_files(const std::filesystem::path& regular,
                                                          const std::filesystem::path& code)
{
    static std::mutex families_mutex;
    static std::map<std::pair<std::string, std::string>, std::shared_ptr<FontFamily>> families;
    // Held through the whole build, so two threads asking for one pair can't make it twice. A
    // failure stores nothing, and the next call tries again.
    std::lock_guard lock(families_mutex);
    const auto key = std::pair{regular.string(), code.string()};
    if (auto found = families.find(key); found != families.end())
        return found->second;

    // The system's configuration and fonts: where the fallback for other scripts comes from. Without
    // them (no configuration readable) the family and the code face are all there is, and any
    // character they lack is named by the render.
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config)
        config.reset(FcConfigCreate());
    if (!config)
        return fail("the font configuration could not be made");
    std::shared_ptr<FontFamily> family(new FontFamily());
    const auto add_faces = [&](const std::filesystem::path& file, std::initializer_list<std::pair<const char*, bool*>> siblings,
                               std::string& name) -> Result<void> {
        const std::string regular_file = file.string();
        if (!FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(regular_file.c_str())))
            return fail("the font ", regular_file, " could not be read");
        const auto names = families_of(config.get(), regular_file);
        if (names.empty())
            return fail("the font ", regular_file, " has no family name");
        name = names.front();
        std::error_code error;
        for (auto [suffix, flag] : siblings) {
            const std::string face = sibling_face(file, suffix).string();
            // The error_code form returns false instead of throwing, so a missing sibling is
            // skipped; one that is there but can't be added fails the whole family.
            if (!std::filesystem::is_regular_file(face, error))
                continue;
            if (!FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(face.c_str())))
                return fail("the font ", face, " could not be read");
            if (flag != nullptr)
                *flag = true;
        }
        return ok();
    };
    OSTREL_TRY_VOID(add_faces(regular, {{"-Bold", &family->m_has_bold}, {"-Italic", &family->m_has_italic}},
                              family->m_family_name));
    OSTREL_TRY_VOID(add_faces(code, {{"-Bold", nullptr}}, family->m_code_family_name));
    // The PANGO_FC_FONT_MAP cast below needs a map built on fontconfig, which the FreeType kind
    // is.
    family->m_font_map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (family->m_font_map == nullptr)
        return fail("the font map could not be made");
    // No error return follows, so from here the destructor alone frees the configuration.
    family->m_config = config.release();
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(family->m_font_map), family->m_config);
    families.emplace(key, family);
    return family;
}

// The map goes before the configuration it reads. Both are null when for_files drops a half-made
// family after an early error.
FontFamily::~FontFamily()
{
    if (m_font_map != nullptr)
        g_object_unref(m_font_map);
    if (m_config != nullptr)
        FcConfigDestroy(m_config);
}

} // namespace ostrel::pdf
