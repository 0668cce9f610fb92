// The page is served the regular faces of the export fonts, the same bytes the exports embed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_fonts.hpp"
#include "shell/embedded_assets.hpp"

namespace ostrel::exporting {
namespace {

TEST(PageFonts, TheFourRegularFacesAreServedUnderFonts)
{
    const EmbeddedAssets assets(embedded_asset_table());
    const std::vector<std::tuple<std::string, ExportFont, std::string>> served = {
        {"/fonts/LiberationSans-Regular.ttf", ExportFont::LiberationSans, "font/ttf"},
        {"/fonts/OpenDyslexic-Regular.otf", ExportFont::OpenDyslexic, "font/otf"},
        {"/fonts/Atkinson-Regular.ttf", ExportFont::Atkinson, "font/ttf"},
        {"/fonts/Lexend-Regular.ttf", ExportFont::Lexend, "font/ttf"},
    };
    for (const auto& [path, font, mime] : served) {
        const EmbeddedAsset* asset = assets.find(path);
        ASSERT_NE(asset, nullptr) << path;
        EXPECT_EQ(asset->mime, mime) << path;
        EXPECT_TRUE(EmbeddedAssets::inflate(*asset) == export_font_family(font).face(kRegularSuffix)->bytes) << path;
    }
    // The licence notice the page already carries stays beside them.
    EXPECT_NE(assets.find("/fonts/LICENSES.txt"), nullptr);
}

} // namespace
} // namespace ostrel::exporting
