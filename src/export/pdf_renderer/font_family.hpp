#pragma once

// The fonts of one export family, and nothing else: a private fontconfig configuration holding only
// the regular file and its "-Bold" and "-Italic" siblings (no system font, no fallback; a character
// the family lacks shows as a box), behind a Pango font map of its own.
//
// Lifecycle: made at the first render with a given regular file and kept until the process ends, so
// a later export of the same family reuses the loaded faces. Pango's font maps are not safe to use
// from two threads at once, so a render holds `render_mutex()` for as long as it uses the map.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include "util/result.hpp"

namespace ostrel::pdf {

class FontFamily {
public:
    // The family of `regular` ("<dir>/Lexend.ttf"; its siblings "<dir>/Lexend-Bold.ttf" and
    // "<dir>/Lexend-Italic.ttf" join it when they exist), made once per path. Fails when the regular
    // file is missing or is no font fontconfig can read.
    static Result<std::shared_ptr<FontFamily>> for_regular_file(const std::filesystem::path& regular);

    ~FontFamily();
    FontFamily(const FontFamily&) = delete;
    FontFamily& operator=(const FontFamily&) = delete;

    PangoFontMap* font_map() const { return m_font_map; }
    // The family name the faces share, as fontconfig reads it from the regular file.
    const std::string& family_name() const { return m_family_name; }
    bool has_bold() const { return m_has_bold; }
    bool has_italic() const { return m_has_italic; }
    std::mutex& render_mutex() { return m_render_mutex; }

private:
    FontFamily() = default;

    // Kept for the map's life: the map reads the faces through it.
    FcConfig* m_config = nullptr;
    PangoFontMap* m_font_map = nullptr;
    std::string m_family_name;
    bool m_has_bold = false;
    bool m_has_italic = false;
    std::mutex m_render_mutex;
};

// "<dir>/<stem>-Bold<ext>" beside "<dir>/<stem><ext>".
std::filesystem::path sibling_face(const std::filesystem::path& regular, std::string_view suffix);

} // namespace ostrel::pdf
