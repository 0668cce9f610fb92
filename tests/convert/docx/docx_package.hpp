/*
 * Returns pieces of XML as strings that nest by passing one result into the next call: runs into
 * paragraphs, paragraphs into cells, cells into rows, rows into a table, and the blocks into the
 * document part. The functions share only the namespace declarations, which the part builders put
 * on their root elements. No argument is escaped, so callers must pass text that is already valid
 * XML.
 */
#pragma once

// DOCX packages for the tests, written from XML strings: the document part wrapped with the
// usual namespaces, and small builders for paragraphs, runs and drawings.

#include <string>
#include <vector>

#include "convert/office_xml/office_zip_writer.hpp"

namespace ostrel::testing::docx {

// Starts with a blank so that it can directly follow an element name.
inline const std::string kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\"";

inline std::string document(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document" + kNamespaces + "><w:body>" + body +
           "</w:body></w:document>";
}

// Without properties the rPr element is left out altogether. The preserve attribute keeps blanks
// at either end of the text.
inline std::string run(const std::string& text, const std::string& properties = "")
{
    return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>";
}

// The properties can be the results of styled and numbered, joined in one string.
inline std::string paragraph(const std::string& content, const std::string& properties = "")
{
    return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + content + "</w:p>";
}

inline std::string styled(const std::string& style_id) { return "<w:pStyle w:val=\"" + style_id + "\"/>"; }

// The level is written before the numId, the order the schema sets, although the arguments come
// the other way round.
inline std::string numbered(int num_id, int ilvl)
{
    return "<w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) + "\"/><w:numId w:val=\"" + std::to_string(num_id) +
           "\"/></w:numPr>";
}

// The picture resolves only if the package's relationships hold an entry with this id.
inline std::string picture(const std::string& relationship_id, const std::string& description = "")
{
    return "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"Picture\" descr=\"" + description +
           "\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" + relationship_id +
           "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// The relationship id is fixed, so a package that wants the chart to resolve must use "rIdChart"
// for it.
inline std::string chart()
{
    return "<w:r><w:drawing><wp:inline><wp:docPr id=\"2\" name=\"Chart\"/><a:graphic><a:graphicData>"
           "<c:chart r:id=\"rIdChart\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Content should be whole paragraphs or tables, since a cell does not hold bare runs.
inline std::string cell(const std::string& content, const std::string& properties = "")
{
    return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") + content + "</w:tc>";
}

inline std::string row(const std::string& cells) { return "<w:tr>" + cells + "</w:tr>"; }
inline std::string table(const std::string& rows) { return "<w:tbl><w:tblPr/>" + rows + "</w:tbl>"; }

struct Relationship {
    std::string id;
    std::string target;
    // Adds TargetMode="External", which marks the target as lying outside the package.
    bool external = false;
};

// Each entry gets the same Type "t", so these suit code that looks relationships up by Id, not by
// Type.
inline std::string relationships(const std::vector<Relationship>& entries)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& entry : entries)
        xml += "<Relationship Id=\"" + entry.id + "\" Type=\"t\" Target=\"" + entry.target + "\"" +
               (entry.external ? " TargetMode=\"External\"" : "") + "/>";
    return xml + "</Relationships>";
}

inline std::string core_properties(const std::string& title)
{
    return "<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"urn:cp\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title>" + title + "</dc:title></cp:coreProperties>";
}

inline std::string styles(const std::string& body)
{
    return "<w:styles" + kNamespaces + ">" + body + "</w:styles>";
}

inline std::string numbering(const std::string& body)
{
    return "<w:numbering" + kNamespaces + ">" + body + "</w:numbering>";
}

} // namespace ostrel::testing::docx
