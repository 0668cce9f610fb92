/*
 * Builds ODT content and RTF text as strings of random words in fixed markup, and packs ODT
 * content with its companion parts into a zip archive through libzip. The generators append block
 * after block, and the index of a block decides which extras it carries, such as a heading,
 * footnote, link or table, so these recur at fixed intervals. One random engine per call goes by
 * reference through the helpers, so each draw shifts those after it. Content and package are made
 * separately and meet in the picture names, numbered from 0.
 */
#include "convert/office_document_generator.hpp"

#include <random>
#include <stdexcept>
#include <vector>

#include <zip.h>

namespace ostrel::bench {

namespace {

const char* const kWords[] = {"the", "tenant", "shall", "pay", "rent", "monthly", "agreement", "party", "notice",
                              "premises", "term", "within", "days", "written", "consent", "landlord", "deposit",
                              "repair", "clause", "schedule", "żółć", "crème", "naïve", "Straße"};

std::string words(std::mt19937& random, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            text += ' ';
        text += kWords[random() % std::size(kWords)];
    }
    return text;
}

std::string odt_paragraph(std::mt19937& random, std::size_t index)
{
    std::string xml = "<text:p text:style-name=\"P1\">" + words(random, 8) + " <text:span text:style-name=\"T1\">" +
                      words(random, 3) + "</text:span> " + words(random, 10) + " &amp; " + words(random, 4);
    // Indices 3, 28, 53 and so on carry a footnote. generate_odt_picture_content passes only 0 to
    // 4, so there the fourth paragraph before each picture has one.
    if (index % 25 == 3)
        xml += "<text:note text:id=\"n" + std::to_string(index) + "\" text:note-class=\"footnote\"><text:note-citation>" +
               std::to_string(index) + "</text:note-citation><text:note-body><text:p>" + words(random, 6) +
               "</text:p></text:note-body></text:note>";
    xml += "<text:s/>" + words(random, 5) + "<text:tab/>" + words(random, 2) + ".</text:p>";
    return xml;
}

std::string odt_block(std::mt19937& random, std::size_t index)
{
    std::string xml;
    // The division comes before the remainder: index 0 gives level 1, 40 gives 2, 80 gives 3 and
    // 120 gives 1 again.
    if (index % 40 == 0)
        xml += "<text:h text:outline-level=\"" + std::to_string(1 + index / 40 % 3) + "\">" + words(random, 4) + "</text:h>";
    xml += odt_paragraph(random, index);
    if (index % 100 == 50) {
        xml += "<text:list>";
        for (int item = 0; item < 4; ++item)
            xml += "<text:list-item><text:p>" + words(random, 6) + "</text:p></text:list-item>";
        xml += "</text:list><table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"4\"/>";
        for (int row = 0; row < 4; ++row) {
            xml += "<table:table-row>";
            for (int column = 0; column < 4; ++column) {
                // The second cell of the second row spans two columns. ODF wants a covered cell
                // for the column hidden by the span, and the extra increment skips that column, so
                // the row still accounts for the 4 declared columns: 0, the span over 1 and 2,
                // then 3.
                if (row == 1 && column == 1) {
                    xml += "<table:table-cell table:number-columns-spanned=\"2\"><text:p>" + words(random, 3) +
                           "</text:p></table:table-cell><table:covered-table-cell/>";
                    ++column;
                    continue;
                }
                xml += "<table:table-cell office:value-type=\"string\"><text:p>" + words(random, 3) + "</text:p></table:table-cell>";
            }
            xml += "</table:table-row>";
        }
        xml += "</table:table>";
    }
    return xml;
}

// Declares the namespace prefixes that the blocks use. A block with a new prefix needs it declared
// here, or a namespace-aware XML parser rejects the content. The three elements left open are
// closed by kContentTail.
const std::string kContentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"><office:body><office:text>";
const std::string kContentTail = "</office:text></office:body></office:document-content>";

// Starts with the PNG signature and fills up with random bytes, not PNG chunks, so the result
// suits code that copies pictures but not code that decodes them. Sizes below 8 still give the 8
// signature bytes.
std::string picture_bytes_of(std::mt19937& random, std::size_t bytes)
{
    std::string data = std::string("\x89PNG\r\n\x1a\n", 8);
    data.reserve(bytes);
    while (data.size() < bytes)
        data += static_cast<char>(random() & 0xFF);
    return data;
}

void add_entry(zip_t* archive, const std::string& name, const std::string& bytes, bool stored)
{
    // The last argument, 0, leaves the buffer with the caller: libzip keeps the pointer and
    // neither copies nor frees the bytes.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // A negative index means failure, so it has to be caught before the cast to an unsigned type
    // below.
    if (index < 0)
        throw std::runtime_error(zip_strerror(archive));
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 6);
}

std::string rtf_paragraph(std::mt19937& random, std::size_t index)
{
    std::string rtf = "\\pard\\plain\\s0\\f0\\fs24 " + words(random, 6) + " {\\b " + words(random, 2) + "} " +
                      words(random, 5) + " \\i " + words(random, 3) + "\\i0  caf\\'e9 na\\'efve \\u8364?" +
                      " {\\b\\i " + words(random, 2) + "}\\tab " + words(random, 7) + ".";
    if (index % 30 == 7)
        rtf += "{\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt link}}";
    rtf += "\\par\n";
    // A table follows paragraphs 30, 90, 150 and so on. Each row declares three right cell edges,
    // which must match the three cells written below, and \intbl is repeated in each cell because
    // \pard clears it.
    if (index % 60 == 30) {
        for (int row = 0; row < 3; ++row) {
            rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000 ";
            for (int column = 0; column < 3; ++column)
                rtf += "\\pard\\intbl " + words(random, 2) + "\\cell ";
            rtf += "\\row\n";
        }
    }
    return rtf;
}

void append_hex_picture(std::mt19937& random, std::string& rtf, std::size_t hex_bytes)
{
    static const char kHex[] = "0123456789abcdef";
    rtf += "{\\*\\shppict{\\pict\\pngblip\\picw1000\\pich800\\picwgoal6000\\pichgoal4800\n";
    const std::size_t start = rtf.size();
    // Counting starts after the group header and includes line breaks. A line is 128 digits, or 64
    // whole bytes, plus a newline: for `hex_bytes` of 1,000 the half is 500, so four lines of 129
    // characters are written, 516 in all. The second copy below is filled the same way with fresh
    // digits.
    while (rtf.size() - start < hex_bytes / 2) {
        for (int column = 0; column < 128; ++column)
            rtf += kHex[random() & 0xF];
        rtf += '\n';
    }
    rtf += "}}{\\nonshppict{\\pict\\wmetafile8\\picw1000\\pich800\n";
    const std::size_t second = rtf.size();
    while (rtf.size() - second < hex_bytes / 2) {
        for (int column = 0; column < 128; ++column)
            rtf += kHex[random() & 0xF];
        rtf += '\n';
    }
    rtf += "}}\\par\n";
}

} // namespace

std::string generate_odt_content(std::size_t paragraphs, std::size_t content_bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::string xml = kContentHead;
    // With `content_bytes` set, `paragraphs` is ignored and only the break ends the loop.
    for (std::size_t index = 0; content_bytes != 0 || index < paragraphs; ++index) {
        std::string block = odt_block(random, index);
        // Counts the closing tags too, so they still fit once the loop stops. The block that would
        // pass the limit is dropped whole. If not even the first fits, the result is just head and
        // tail, whatever their size.
        if (content_bytes != 0 && xml.size() + block.size() + kContentTail.size() > content_bytes)
            break;
        xml += block;
    }
    return xml + kContentTail;
}

std::string generate_odt_picture_content(std::size_t pictures)
{
    std::mt19937 random(11);
    std::string xml = kContentHead;
    for (std::size_t index = 0; index < pictures; ++index) {
        for (std::size_t paragraph = 0; paragraph < 5; ++paragraph)
            xml += odt_paragraph(random, paragraph);
        // The name must match the entry that write_odt_package adds for the same index, so both
        // need the same number of pictures.
        xml += "<text:p><draw:frame draw:name=\"F" + std::to_string(index) +
               "\" svg:width=\"6cm\" svg:height=\"4cm\"><draw:image xlink:href=\"Pictures/pic-" + std::to_string(index) +
               ".png\" xlink:type=\"simple\"/></draw:frame>Figure " + std::to_string(index) + "</text:p>";
    }
    return xml + kContentTail;
}

void write_odt_package(const std::filesystem::path& path, const std::string& content, std::size_t pictures,
                       std::size_t picture_bytes, unsigned seed)
{
    std::mt19937 random(seed);
    int error_code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code);
    if (archive == nullptr)
        throw std::runtime_error("cannot create " + path.string());
    // The buffers must live until zip_close reads them.
    const std::string mimetype = "application/vnd.oasis.opendocument.text";
    const std::string meta = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta"
                             " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                             " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta><dc:title>Benchmark"
                             "</dc:title></office:meta></office:document-meta>";
    // A style part and a manifest, which our converter ignores and pandoc requires.
    const std::string styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles"
                               " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                               " office:version=\"1.3\"><office:styles/></office:document-styles>";
    std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest"
                           " xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
                           "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" + mimetype + "\"/>";
    for (const char* part : {"content.xml", "styles.xml", "meta.xml"})
        manifest += std::string("<manifest:file-entry manifest:full-path=\"") + part + "\" manifest:media-type=\"text/xml\"/>";
    for (std::size_t index = 0; index < pictures; ++index)
        manifest += "<manifest:file-entry manifest:full-path=\"Pictures/pic-" + std::to_string(index) +
                    ".png\" manifest:media-type=\"image/png\"/>";
    manifest += "</manifest:manifest>";
    // ODF asks for the mimetype entry to be first in the archive and uncompressed, so that the
    // file type can be read at a fixed place. Keep this call ahead of the others.
    add_entry(archive, "mimetype", mimetype, true);
    add_entry(archive, "META-INF/manifest.xml", manifest, false);
    add_entry(archive, "meta.xml", meta, false);
    add_entry(archive, "styles.xml", styles, false);
    add_entry(archive, "content.xml", content, false);
    std::vector<std::string> picture_data;
    // Reserving keeps the strings from moving while libzip holds pointers to their bytes; a short
    // string stores its bytes inside the object, so moving it would leave the pointer dangling.
    // All pictures stay in memory until the archive is closed: 100 of 500,000 bytes take 50 MB.
    picture_data.reserve(pictures);
    for (std::size_t index = 0; index < pictures; ++index) {
        picture_data.push_back(picture_bytes_of(random, picture_bytes));
        add_entry(archive, "Pictures/pic-" + std::to_string(index) + ".png", picture_data.back(), true);
    }
    // libzip reads the buffers and writes the file here, so a full disk, for example, shows up
    // only now.
    if (zip_close(archive) != 0)
        throw std::runtime_error(zip_strerror(archive));
}

std::string generate_rtf_document(std::size_t bytes, double picture_share, unsigned seed)
{
    std::mt19937 random(seed);
    // The paragraphs refer to font 0 and styles 0 and 1 by number, so these entries must stay in
    // the tables.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                      "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
                      "{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading 1;}}{\\info{\\title Benchmark}{\\author Bench}}"
                      "{\\*\\generator Bench writer 1.0;}\\viewkind4\n";
    rtf.reserve(bytes + 65536);
    const std::size_t picture_every = 40;
    const std::size_t text_per_round = 40 * 330;
    // Solves picture / (text + picture) = share for a round of 40 paragraphs, taken as 330 bytes
    // each. A share of 0.9 gives 13,200 * 0.9 / 0.1, about 118,800 bytes of picture data to 13,200
    // of text.
    const std::size_t picture_bytes =
        picture_share > 0 ? static_cast<std::size_t>(text_per_round * picture_share / (1 - picture_share)) : 0;
    for (std::size_t index = 0; rtf.size() < bytes; ++index) {
        if (index % 40 == 0)
            rtf += "\\pard\\s1\\b\\fs32 " + words(random, 4) + "\\b0\\par\n";
        rtf += rtf_paragraph(random, index);
        // Falls on indices 39, 79 and so on, the end of a round, just before the next heading. A
        // document that reaches its size within the first 39 paragraphs gets no picture.
        if (picture_bytes > 0 && index % picture_every == picture_every - 1)
            append_hex_picture(random, rtf, picture_bytes);
    }
    // Closes the group opened by the first brace of the header; the pieces in between must balance
    // their own braces.
    return rtf + "}";
}

} // namespace ostrel::bench
