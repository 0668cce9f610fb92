// Pictures an HTML file carries as "data:" addresses, through the import command: decoded and
// staged as assets like every converter's pictures, with the same refusals.

#include <gtest/gtest.h>

#include "convert/staging/import_staging.hpp"
#include "convert_fixture.hpp"
#include "util/base64.hpp"
#include "util/content_hash.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The first 8 bytes are the PNG signature and the 17 after them are plain text, so the cases below
// rest on the signature alone being enough to store these 25 bytes as a PNG.
const std::string kInlinePng = std::string("\x89PNG\r\n\x1a\n", 8) + "chart of the rain";

class HtmlInlinePicturesTest : public testing::ConvertTest {
protected:
    json import_html(const std::string& body)
    {
        // The counter gives each import a page of its own, so no case reads a file that another
        // one wrote.
        const auto path = home.write("workspace/page-" + std::to_string(m_files++) + ".html",
                                     "<html><body>" + body + "</body></html>");
        return ok("convert_for_import", {{"path", path.string()}});
    }

private:
    int m_files = 0;
};

TEST_F(HtmlInlinePicturesTest, PicturesGivenInlineAreStagedOrLeftOutWithTheirReason)
{
    // The name comes from the decoded bytes, not from the address text, so the base64, unpadded
    // and percent-encoded forms below must all lead to this one asset.
    const std::string asset = "img-" + sha256_hex(kInlinePng).substr(0, 12) + ".png";
    const std::string base64 = encode_base64(kInlinePng);
    std::string unpadded = base64;
    // 25 bytes encode to 36 base64 characters that end in "==", so the loop drops two and leaves
    // 34.
    while (unpadded.ends_with('='))
        unpadded.pop_back();
    struct Case {
        const char* name;
        std::string body;
        std::string markdown;
        json warnings;
    };
    // In the last case 35,000,000 characters stand for 26,250,000 bytes, just over 25 MB even when
    // a megabyte is counted as 1,048,576 bytes (26,214,400). They decode to zeros, which match no
    // picture signature, yet the answer expected is about size: that refusal comes before the one
    // for an unknown format.
    const Case cases[] = {
        {"a picture in base64", "<p><img alt=\"Rain [mm]\" src=\"data:image/png;base64," + base64 + "\"></p>",
         "![Rain \\[mm\\]](assets/" + asset + ")", json::array()},
        {"the same picture twice, one without its padding and with line breaks",
         "<p><img src=\"DATA:image/png;base64," + base64 + "\"></p><p><img src=\"data:image/png;base64," +
             unpadded.substr(0, 8) + "\n" + unpadded.substr(8) + "\"></p>",
         "![](assets/" + asset + ")\n\n![](assets/" + asset + ")", json::array()},
        {"a picture that is percent-encoded", "<p><img src=\"data:image/png,%89PNG%0D%0A%1A%0Achart of the rain\"></p>",
         "![](assets/" + asset + ")", json::array()},
        {"a format the editor cannot show",
         "<p><img src=\"data:image/svg+xml;base64," + encode_base64("<svg xmlns='http://www.w3.org/2000/svg'/>") + "\"></p>",
         "<!-- [image omitted: SVG] -->", json({"1 image in a format Ostrel cannot display (SVG) was left out"})},
        {"bytes that do not decode", "<p><img src=\"data:image/png;base64,@@@@\"></p>", "<!-- [image omitted] -->",
         json({"1 image could not be read from the file and was left out"})},
        {"a picture over the size limit", "<p><img src=\"data:image/png;base64," + std::string(35'000'000, 'A') + "\"></p>",
         "<!-- [image omitted: too large] -->", json({"1 image larger than 25 MB was left out"})},
    };
    for (const Case& item : cases) {
        const json preview = import_html(item.body);
        EXPECT_EQ(preview["content"], item.markdown) << item.name;
        EXPECT_EQ(preview["warnings"], item.warnings) << item.name;
    }

    const json preview = import_html(cases[0].body);
    // Stops the test here if the id is null, because turning a null JSON value into a string on
    // the next line would throw.
    ASSERT_TRUE(preview["import_id"].is_string());
    const fs::path staged = import_staging_dir(data_dir(), std::string(preview["import_id"]));
    EXPECT_EQ(testing::read_text(staged / asset), kInlinePng);
}

} // namespace
} // namespace ostrel::convert
