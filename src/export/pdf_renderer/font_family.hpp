#pragma once

// The fonts of one export: the chosen family (the regular file and its "-Bold" and "-Italic"
// siblings), the code face (a monospaced regular file and its "-Bold" sibling), and every font the
// system's fontconfig configuration knows, in a fontconfig configuration of its own behind a Pango
// font map of its own. The text is set in the chosen family; a character the family lacks is drawn
// with the system font fontconfig ranks first among those that have it, so no script shows as
// boxes while any installed font covers it.
//
// Lifecycle: made at the first render with a given pair of files and kept until the process ends,
// so a later export of the same family reuses the loaded faces. Pango's font maps are not safe to
// use from two threads at once, so a render holds `render_mutex()` for as long as it uses the map.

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
    // "<dir>/Lexend-Italic.ttf" join it when they exist) with the code face `code` ("-Bold" sibling
    // likewise), made once per pair of paths. Fails when a regular file is missing or is no font
    // fontconfig can read.
    static Result<std::shared_ptr<FontFamily>> for_files(const std::filesystem::path& regular,
                                                         const std::filesystem::path& code);

    ~FontFamily();
    FontFamily(const FontFamily&) = delete;
    FontFamily& operator=(const FontFamily&) = delete;

    PangoFontMap* font_map() const { return m_font_map; }
    // The family name the faces share, as fontconfig reads it from the regular file.
    const std::string& family_name() const { return m_family_name; }
    // The code face's family name.
    const std::string& code_family_name() const { return m_code_family_name; }
    bool has_bold() const { return m_has_bold; }
    bool has_italic() const { return m_has_italic; }
    std::mutex& render_mutex() { return m_render_mutex; }

private:
    FontFamily() = default;

    // Kept for the map's life: the map reads the faces through it.
    FcConfig* m_config = nullptr;
    PangoFontMap* m_font_map = nullptr;
    std::string m_family_name;
    std::string m_code_family_name;
    bool m_has_bold = false;
    bool m_has_italic = false;
    std::mutex m_render_mutex;
};

// "<dir>/<stem>-Bold<ext>" beside "<dir>/<stem><ext>".
std::filesystem::path sibling_face(const std::filesystem::path& regular, std::string_view suffix);

} // namespace ostrel::pdf
