#include "export/pdf_renderer/font_family.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <map>

namespace ostrel::pdf {

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};

// The family names fontconfig reads from the application font of `file` in `config`.
std::vector<std::string> families_of(FcConfig* config, const std::string& file)
{
    std::vector<std::string> names;
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    if (fonts == nullptr)
        return names;
    for (int font_idx = 0; font_idx < fonts->nfont; ++font_idx) {
        FcChar8* found_file = nullptr;
        if (FcPatternGetString(fonts->fonts[font_idx], FC_FILE, 0, &found_file) != FcResultMatch ||
            file != reinterpret_cast<const char*>(found_file))
            continue;
        FcChar8* family = nullptr;
        for (int name_idx = 0; FcPatternGetString(fonts->fonts[font_idx], FC_FAMILY, name_idx, &family) == FcResultMatch;
             ++name_idx)
            names.emplace_back(reinterpret_cast<const char*>(family));
    }
    return names;
}

} // namespace

std::filesystem::path sibling_face(const std::filesystem::path& regular, std::string_view suffix)
{
    return regular.parent_path() / str_cat(regular.stem().string(), suffix, regular.extension().string());
}

Result<std::shared_ptr<FontFamily>> FontFamily::for_regular_file(const std::filesystem::path& regular)
{
    static std::mutex families_mutex;
    static std::map<std::string, std::shared_ptr<FontFamily>> families;
    std::lock_guard lock(families_mutex);
    if (auto found = families.find(regular.string()); found != families.end())
        return found->second;

    std::unique_ptr<FcConfig, ConfigDeleter> config(FcConfigCreate());
    if (!config)
        return fail("the font configuration could not be made");
    const std::string regular_file = regular.string();
    if (!FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(regular_file.c_str())))
        return fail("the font ", regular_file, " could not be read");
    const auto names = families_of(config.get(), regular_file);
    if (names.empty())
        return fail("the font ", regular_file, " has no family name");

    std::shared_ptr<FontFamily> family(new FontFamily());
    family->m_family_name = names.front();
    std::error_code error;
    for (auto [suffix, flag] : {std::pair{"-Bold", &family->m_has_bold}, std::pair{"-Italic", &family->m_has_italic}}) {
        const std::string face = sibling_face(regular, suffix).string();
        if (!std::filesystem::is_regular_file(face, error))
            continue;
        if (!FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(face.c_str())))
            return fail("the font ", face, " could not be read");
        *flag = true;
    }
    family->m_font_map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (family->m_font_map == nullptr)
        return fail("the font map could not be made");
    family->m_config = config.release();
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(family->m_font_map), family->m_config);
    families.emplace(regular_file, family);
    return family;
}

FontFamily::~FontFamily()
{
    if (m_font_map != nullptr)
        g_object_unref(m_font_map);
    if (m_config != nullptr)
        FcConfigDestroy(m_config);
}

} // namespace ostrel::pdf
