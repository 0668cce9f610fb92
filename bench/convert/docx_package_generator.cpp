/*
 * Builds DOCX packages from XML put together as strings and writes them with libzip. Each public
 * writer makes the document body and its relationships, package_with adds the fixed parts around
 * them, and write_zip compresses the parts and puts the finished file in place. The parts refer to
 * each other by style, numbering and relationship ids and by part names, so a change to one of
 * these must be made on both sides. Text goes into the XML without escaping and must hold no
 * markup characters. Words and picture bytes follow from indexes and a fixed seed, so equal
 * arguments give equal content.
 */
#include "convert/docx_package_generator.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

namespace ostrel::bench {
namespace {

// Starts with a space because it is appended straight to the name of a root element.
const char* const kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

struct Entry {
    std::string name;
    std::string bytes;
    // True puts the bytes into the archive as they are, without deflate.
    bool stored = false;
};

// The part names here must match the entry names in package_with, apart from the leading slash.
// The png type is declared in every package, with pictures or without.
const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/numbering.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";

// A reader starts here to find the main part, so the target must name the document entry of
// package_with.
const char* const kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// The body is a run of Relationship elements; an empty one gives a valid, empty list.
std::string relationships(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body + "</Relationships>";
}

std::string styles()
{
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles") + kNamespaces + ">";
    for (int level = 1; level <= 3; ++level)
        xml += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + std::to_string(level) + "\"><w:name w:val=\"heading " +
               std::to_string(level) + "\"/></w:style>";
    return xml + "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/></w:style></w:styles>";
}

// One list of three levels: "1.", "a)" and a bullet. Levels count from 0 but the placeholders in
// lvlText from 1, so level 1 shows its own number with %2. Paragraphs join the list through numId
// 1.
std::string numbering()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering") + kNamespaces +
           "><w:abstractNum w:abstractNumId=\"0\">"
           "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
           "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2)\"/></w:lvl>"
           "<w:lvl w:ilvl=\"2\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"o\"/></w:lvl>"
           "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
}

// Without xml:space="preserve" a reader may drop the blanks at the ends of a run, and the words on
// both sides of a bold run would grow together. Empty properties leave out the w:rPr element.
std::string text_run(const std::string& text, const char* properties = "")
{
    return std::string("<w:r>") + (*properties ? std::string("<w:rPr>") + properties + "</w:rPr>" : "") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                              "sed", "do", "eiusmod", "tempor", "incididunt", "labore", "magna", "aliqua"};

// Picks words by stepping through the table three at a time from a start that depends on the seed:
// seed 1 with three words takes 7, 10 and 13, "elit eiusmod labore". The 16 must stay the length
// of kWords. Seeds 16 apart give the same sentence.
std::string sentence(std::size_t seed, std::size_t words)
{
    std::string text;
    for (std::size_t idx = 0; idx < words; ++idx) {
        if (idx > 0)
            text += ' ';
        text += kWords[(seed * 7 + idx * 3) % 16];
    }
    return text;
}

// Five runs, plain, bold, plain, italic, plain, with 24 words in all. The blanks between them
// belong to the plain runs, so bold and italic text begins and ends with a word. Paragraph
// properties must come before the runs.
std::string formatted_paragraph(std::size_t seed, const std::string& properties = "")
{
    return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + text_run(sentence(seed, 8) + " ") +
           text_run(sentence(seed + 1, 3), "<w:b/>") + text_run(" " + sentence(seed + 2, 6) + " ") +
           text_run(sentence(seed + 3, 2), "<w:i/>") + text_run(" " + sentence(seed + 4, 5) + ".") + "</w:p>";
}

std::string document(const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document") + kNamespaces +
           "><w:body>" + body + "</w:body></w:document>";
}

// Writes beside the target and renames at the end, so an interrupted run leaves no half-written
// package under the final name, where its mere existence makes the benchmark reuse it.
void write_zip(const std::filesystem::path& path, const std::vector<Entry>& entries)
{
    int error_code = 0;
    const std::string temporary = path.string() + ".tmp";
    // ZIP_TRUNCATE empties a temporary file left by an earlier run, whose entries would otherwise
    // stay in the archive.
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code);
    if (archive == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
        std::exit(1);
    }
    for (const auto& entry : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
        // entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 entry.stored ? 0 : 6);
    }
    // The compressing and writing happen here, so this is where a full disk shows up. After a
    // failure the archive is still open, and zip_strerror can read its message.
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", temporary.c_str(), zip_strerror(archive));
        std::exit(1);
    }
    std::filesystem::rename(temporary, path);
}

std::vector<Entry> package_with(std::string document_xml, std::string document_rels)
{
    return {{"[Content_Types].xml", kContentTypes},
            {"_rels/.rels", kPackageRels},
            {"word/document.xml", std::move(document_xml)},
            {"word/_rels/document.xml.rels", relationships(document_rels)},
            {"word/styles.xml", styles()},
            {"word/numbering.xml", numbering()}};
}

} // namespace

void write_numbered_docx(const std::filesystem::path& path, std::size_t paragraphs)
{
    std::string body;
    for (std::size_t idx = 0; idx < paragraphs; ++idx) {
        // Multiples of 7 are tested first, so 21 gets level 0 and not 2. Paragraphs 0 to 7 get
        // levels 0, 1, 1, 2, 1, 1, 2, 0, which makes the list go both deeper and back, and restart
        // its inner numbers.
        const std::size_t level = idx % 7 == 0 ? 0 : idx % 3 == 0 ? 2 : 1;
        body += formatted_paragraph(idx, "<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"" +
                                             std::to_string(level) + "\"/><w:numId w:val=\"1\"/></w:numPr>");
    }
    write_zip(path, package_with(document(body), ""));
}

void write_large_docx(const std::filesystem::path& path, std::size_t document_bytes)
{
    std::string body;
    // All links share this one relationship. The space in its target gives the converter an
    // address that can't stand bare as a Markdown link target.
    const std::string link_rel = "<Relationship Id=\"rIdLink\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "relationships/hyperlink\" Target=\"https://example.org/page one\" TargetMode=\"External\"/>";
    const std::size_t budget = document_bytes - 200; // the document's own start and end tags
    for (std::size_t idx = 0; body.size() < budget; ++idx) {
        std::string piece;
        // The order of the tests matters, since 50 is also a multiple of 25 and 10. Of every 50
        // pieces, one is a heading, one a table (25), four are link paragraphs (10, 20, 30, 40)
        // and 44 are formatted paragraphs.
        if (idx % 50 == 0)
            piece = "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr>" + text_run("Section " + std::to_string(idx / 50)) + "</w:p>";
        else if (idx % 25 == 0) {
            piece = "<w:tbl>";
            for (int row = 0; row < 4; ++row) {
                piece += "<w:tr>";
                for (int column = 0; column < 3; ++column)
                    piece += "<w:tc><w:p>" + text_run(sentence(idx + row + column, 3)) + "</w:p></w:tc>";
                piece += "</w:tr>";
            }
            piece += "</w:tbl>";
        } else if (idx % 10 == 0)
            piece = "<w:p>" + text_run("See ") + "<w:hyperlink r:id=\"rIdLink\">" + text_run("the page") + "</w:hyperlink>" +
                    text_run(" for " + sentence(idx, 5) + ".") + "</w:p>";
        else
            piece = formatted_paragraph(idx);
        // Only whole pieces are added, so the XML stays well formed: the first piece that would
        // pass the budget ends the body.
        if (body.size() + piece.size() > budget)
            break;
        body += piece;
    }
    write_zip(path, package_with(document(body), link_rel));
}

void write_pictures_docx(const std::filesystem::path& path, std::size_t pictures, std::size_t picture_bytes)
{
    std::vector<Entry> entries;
    std::string body;
    std::string rels;
    // The standard fixes the output of mt19937_64 for a given seed, so the pictures are the same
    // with any standard library.
    std::mt19937_64 random(42);
    for (std::size_t idx = 0; idx < pictures; ++idx) {
        // Only the signature is that of a PNG; the random bytes after it make each picture
        // distinct but not one that can be decoded.
        std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
        png.reserve(picture_bytes);
        while (png.size() < picture_bytes) {
            const std::uint64_t value = random();
            // The last chunk is cut to fit: at 100 bytes, 8 of signature and 11 full chunks make
            // 96, and the twelfth gives 4.
            png.append(reinterpret_cast<const char*>(&value), std::min<std::size_t>(8, picture_bytes - png.size()));
        }
        const std::string name = "image" + std::to_string(idx + 1) + ".png";
        const std::string id = "rIdImg" + std::to_string(idx + 1);
        // Stored, because deflate would spend time on random bytes without making them smaller.
        entries.push_back({"word/media/" + name, std::move(png), true});
        // The target is relative to the word folder, so media/image1.png means the entry
        // word/media/image1.png.
        rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                "Target=\"media/" + name + "\"/>";
        // Each picture follows a text paragraph. The id in r:embed leads to its relationship, and
        // descr gives it a description of its own, such as "Figure 1".
        body += formatted_paragraph(idx) + "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"100\"/>"
                "<wp:docPr id=\"" + std::to_string(idx + 1) + "\" name=\"Picture\" descr=\"Figure " + std::to_string(idx + 1) +
                "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
                "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"" + name + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
                id + "\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    }
    auto package = package_with(document(body), rels);
    // The pictures are moved, not copied, so their bytes, some 50 MB in the benchmark, are held
    // once while the archive is written.
    for (auto& entry : entries)
        package.push_back(std::move(entry));
    write_zip(path, package);
}

} // namespace ostrel::bench
