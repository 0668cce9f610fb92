#pragma once

// The font files of the PDF export: each face of the chosen family written into the fonts folder
// "ostrel-export-fonts" of the user's private temporary folder, where the renderer reads them.
//
// The folder is kept between runs. A file already there is used only when its bytes equal the
// compiled-in face; any other file of the name (truncated, altered, another version) is replaced.
// A face is written to ".tmp" + 6 random characters beside its target (created exclusively,
// flushed to the disk) and renamed over it, so no reader ever sees half a font. Exports may write
// at the same time: a rename that fails is forgiven when the target meanwhile holds the face.

#include <filesystem>

#include "export/export_fonts.hpp"
#include "util/result.hpp"

namespace ostrel::exporting {

inline constexpr const char* kExportFontsFolder = "ostrel-export-fonts";

// Makes sure `folder` (made with its missing parents) holds every face of `family` and gives the
// path of the regular face. Fails with "Font dir error: <cause>" when the folder cannot be made
// and with "Font write error: <cause>" when a face cannot be created, written, flushed or put in
// place; a temporary file is never left behind.
Result<std::filesystem::path> install_export_font_files(const std::filesystem::path& folder,
                                                        const ExportFontFamily& family);

} // namespace ostrel::exporting
