// The checks of the pictures sent with a PDF export: one table of picture lists and what each
// gives, the limits at their edges, and the record the page sends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_images.hpp"
#include "util/base64.hpp"

namespace ostrel::exporting {
namespace {

// Feeds lists of pictures to validate_export_images and compares either the first fault's message
// or the pictures that come out. The table from cases() holds both kinds, and several rows carry
// more than one fault on purpose, which pins down the order of the checks: the count comes first,
// the length of a text before its decoding, and the total size before the type. A second test
// covers the step before that, turning a JSON record into an ExportImage, where only the shape of
// the record matters.
const std::string kPng("\x89PNG\r\n\x1A\n", 8);
// Four bytes pass as a whole JPEG in the table, and the bare eight-byte signature as a PNG: only
// the start of the data is compared, and nothing checks that a picture could be drawn.
const std::string kJpeg("\xFF\xD8\xFF\xE0", 4);
const std::string kId = "abcdefghij012345"; // 16 characters

// Fills up with zero bytes after the signature. The size must be at least 8, since a smaller one
// would cut the signature itself.
std::string png_of_size(std::size_t size)
{
    std::string bytes = kPng;
    bytes.resize(size, '\0');
    return bytes;
}

// Takes the decoded bytes and encodes them, so the text is valid base64 and a row can fail only
// for another reason.
ExportImage picture(std::string id, std::string mime, std::string_view bytes)
{
    return ExportImage{std::move(id), std::move(mime), encode_base64(bytes)};
}

// Takes the text as it is, for rows whose base64 is itself wrong or too long.
ExportImage raw_picture(std::string id, std::string mime, std::string data)
{
    return ExportImage{std::move(id), std::move(mime), std::move(data)};
}

struct Kept {
    std::string id;
    std::string extension;
    std::size_t size;
};

// One list and its outcome. An empty `fault` means the list must pass, and only then is `kept`
// compared, entry by entry and in order.
struct ImagesCase {
    std::string name;
    std::vector<ExportImage> images;
    std::string fault;       // empty when the list passes
    std::vector<Kept> kept;  // when it passes
};

std::vector<ImagesCase> cases()
{
    std::vector<ImagesCase> rows;
    rows.push_back({"no pictures", {}, "", {}});
    rows.push_back({"png and jpeg", {picture(kId, "image/png", kPng), picture(kId + "x", "image/jpeg", kJpeg)}, "",
                    {{kId, "png", 8}, {kId + "x", "jpg", 4}}});

    std::vector<ExportImage> most;
    // 256 is the largest count that passes. The pictures have 8 bytes each, 2048 together, so the
    // size limits play no part in this row.
    for (int idx = 0; idx < 256; ++idx)
        most.push_back(picture(kId, "image/png", kPng));
    std::vector<Kept> most_kept(256, Kept{kId, "png", 8});
    rows.push_back({"256 pictures", most, "", most_kept});
    // Text that would not decode shows that the count is checked before any picture is decoded.
    std::vector<ExportImage> too_many(257, raw_picture("UPPER", "image/gif", "!!!"));
    rows.push_back({"257 pictures", too_many, "too many export images", {}});

    rows.push_back({"id of 32", {picture(std::string(32, 'z'), "image/png", kPng)}, "", {{std::string(32, 'z'), "png", 8}}});
    // Together with the passing ids of 16, 17 and 32 characters, these mark both edges of the
    // length. The three ids of the right length show that a capital letter, a hyphen and an
    // underscore are refused.
    for (const std::string& id : {std::string(15, 'a'), std::string(33, 'a'), std::string("abcdefghij01234A"),
                                  std::string("abcdefghij01234-"), std::string("abcdefghij01234_"), std::string()})
        rows.push_back({"id " + id, {picture(id, "image/png", kPng)}, "invalid export image id", {}});

    // The length alone refuses a text one character too long, however bad its characters.
    rows.push_back({"base64 too long", {raw_picture(kId, "image/png", std::string(kMaxExportImageBase64Length + 1, '!'))},
                    "export image " + kId + " exceeds the size limit", {}});
    // The longest allowed text decodes to two bytes more than a picture may have.
    rows.push_back({"longest text, too many bytes", {raw_picture(kId, "image/png", std::string(kMaxExportImageBase64Length, 'A'))},
                    "export image " + kId + " exceeds the size limit", {}});
    rows.push_back({"largest picture", {picture(kId, "image/png", png_of_size(kMaxExportImageBytes))}, "",
                    {{kId, "png", kMaxExportImageBytes}}});
    rows.push_back({"one byte too large", {picture(kId, "image/png", png_of_size(kMaxExportImageBytes + 1))},
                    "export image " + kId + " exceeds the size limit", {}});

    // Twelve bytes encode to exactly 16 characters with no padding, so the damage done to this
    // text below is the only thing wrong with it.
    const std::string png_text = encode_base64(png_of_size(12)); // "iVBORw0KGgoAAAAA"
    // With the line break the text has 17 characters, so its length is wrong as well; the bad byte
    // is the fault that gets reported.
    rows.push_back({"line break", {raw_picture(kId, "image/png", png_text.substr(0, 8) + "\n" + png_text.substr(8))},
                    "export image " + kId + " is not valid base64: invalid byte 0x0A at offset 8", {}});
    // The 8-byte signature encodes to 12 characters, the last being "=". Without it 11 valid
    // characters remain, and only the length is left to complain about.
    rows.push_back({"no closing =", {raw_picture(kId, "image/png", "iVBORw0KGgo")},
                    "export image " + kId + " is not valid base64: length 11 is not a multiple of 4", {}});
    // The prefix is not stripped. The colon after "data" is at offset 4 and is reported ahead of
    // the total length of 38, which is not a multiple of 4 either.
    rows.push_back({"data URL", {raw_picture(kId, "image/png", "data:image/png;base64," + png_text)},
                    "export image " + kId + " is not valid base64: invalid character ':' at offset 4", {}});

    // Four pictures of the largest size are the whole allowance; a fifth of any size crosses it,
    // before its type is looked at and before the next picture's id.
    std::vector<ExportImage> heavy(4, picture(kId, "image/png", png_of_size(kMaxExportImageBytes)));
    std::vector<Kept> heavy_kept(4, Kept{kId, "png", kMaxExportImageBytes});
    rows.push_back({"total at the limit", heavy, "", heavy_kept});
    heavy.push_back(picture(kId, "image/gif", kPng));
    heavy.push_back(picture("bad", "image/png", kPng));
    rows.push_back({"total over the limit", heavy, "export images exceed the total size limit", {}});

    rows.push_back({"png type, jpeg bytes", {picture(kId, "image/png", kJpeg)}, "image bytes do not match image/png", {}});
    rows.push_back({"png signature cut short", {picture(kId, "image/png", kPng.substr(0, 7))},
                    "image bytes do not match image/png", {}});
    rows.push_back({"jpeg type, png bytes", {picture(kId, "image/jpeg", kPng)}, "image bytes do not match image/jpeg", {}});
    rows.push_back({"jpeg signature cut short", {picture(kId, "image/jpeg", kJpeg.substr(0, 2))},
                    "image bytes do not match image/jpeg", {}});
    // The type must match letter for letter: another case, a parameter or the common misspelling
    // image/jpg is refused, and the message repeats the type as it was sent.
    for (const std::string mime : {"image/jpg", "image/gif", "IMAGE/PNG", "image/png; charset=binary", ""})
        rows.push_back({"type " + mime, {picture(kId, mime, kPng)}, "unsupported export image type: " + mime, {}});

    // Ids need not be unique; two pictures sharing one are both kept, in the order sent.
    rows.push_back({"shared id", {picture(kId, "image/png", kPng), picture(kId, "image/jpeg", kJpeg)}, "",
                    {{kId, "png", 8}, {kId, "jpg", 4}}});
    // One bad picture fails the whole list, and the good one before it is not returned.
    rows.push_back({"failure after a passing picture",
                    {picture(kId, "image/png", kPng), picture(kId, "image/png", kJpeg)},
                    "image bytes do not match image/png", {}});
    return rows;
}

TEST(ExportImages, EachListPassesOrFailsWithItsFirstFault)
{
    // The rows are not const because each list is moved into the validator.
    for (ImagesCase& row : cases()) {
        SCOPED_TRACE(row.name);
        // Has to be taken before the call below, which moves the pictures away. For a passing row
        // each text decodes, so the entries line up with the prepared pictures by index.
        const std::vector<std::string> sent_bytes = [&] {
            std::vector<std::string> bytes;
            for (const ExportImage& image : row.images)
                if (auto decoded = decode_base64_strict(image.data); decoded && row.fault.empty())
                    bytes.push_back(std::move(*decoded));
            return bytes;
        }();
        auto prepared = validate_export_images(std::move(row.images));
        if (!row.fault.empty()) {
            ASSERT_FALSE(prepared);
            EXPECT_EQ(prepared.error().message(), row.fault);
            continue;
        }
        ASSERT_TRUE(prepared) << prepared.error().message();
        ASSERT_EQ(prepared->size(), row.kept.size());
        for (std::size_t idx = 0; idx < row.kept.size(); ++idx) {
            EXPECT_EQ((*prepared)[idx].id, row.kept[idx].id);
            EXPECT_EQ((*prepared)[idx].extension, row.kept[idx].extension);
            EXPECT_EQ((*prepared)[idx].bytes.size(), row.kept[idx].size);
            // Compared inside EXPECT_TRUE, so a mismatch does not print the contents of a picture,
            // which can be of the largest size.
            EXPECT_TRUE((*prepared)[idx].bytes == sent_bytes[idx]);
        }
    }
}

TEST(ExportImages, RecordNeedsItsThreeTextKeysAndIgnoresOthers)
{
    struct RecordCase {
        nlohmann::ordered_json value;
        std::string fault;
    };
    // Decoding checks the shape only: the id "a" passes here, though validate_export_images would
    // refuse it as too short. An unknown key is ignored whatever its type, while each of the three
    // known keys must be present and hold a string.
    const std::vector<RecordCase> rows = {
        {{{"id", "a"}, {"mime", "image/png"}, {"data", "iVBO"}, {"alt", 5}}, ""},
        {{{"mime", "image/png"}, {"data", ""}}, "missing field `id`"},
        {{{"id", "a"}, {"data", ""}}, "missing field `mime`"},
        {{{"id", "a"}, {"mime", "image/png"}}, "missing field `data`"},
        {{{"id", 5}, {"mime", "image/png"}, {"data", ""}}, "invalid type: integer `5`, expected a string"},
        {{{"id", "a"}, {"mime", "image/png"}, {"data", nullptr}}, "invalid type: null, expected a string"},
        {"text", "invalid type: string \"text\", expected struct ExportImage"},
    };
    for (const RecordCase& row : rows) {
        // The type_identity argument carries no data; it only tells decode_json which type to
        // produce.
        auto image = decode_json(row.value, std::type_identity<ExportImage>{});
        if (row.fault.empty()) {
            ASSERT_TRUE(image) << image.error().message();
            EXPECT_EQ(image->id, "a");
            EXPECT_EQ(image->mime, "image/png");
            EXPECT_EQ(image->data, "iVBO");
        } else {
            ASSERT_FALSE(image) << row.value.dump();
            EXPECT_EQ(image.error().message(), row.fault) << row.value.dump();
        }
    }
}

} // namespace
} // namespace ostrel::exporting
