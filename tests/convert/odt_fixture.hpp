#pragma once

// ODT packages for the tests, written with libzip from the XML the test gives.

#include <filesystem>
#include <string>
#include <vector>

#include "convert/office_xml/office_zip_writer.hpp"

namespace ostrel::testing {

inline const std::string kOdtNamespaces = " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                                          " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                                          " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                                          " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
                                          " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
                                          " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// content.xml around `body`, the children of office:text, with the usual namespaces declared, and
// `automatic_styles` before the body.
inline std::string odt_content_xml(const std::string& body, const std::string& automatic_styles = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-content" + kOdtNamespaces + " office:version=\"1.3\">"
           "<office:automatic-styles>" + automatic_styles + "</office:automatic-styles>"
           "<office:body><office:text>" +
           body + "</office:text></office:body></office:document-content>";
}

// styles.xml with `styles` as its common styles.
inline std::string odt_styles_xml(const std::string& styles)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-styles" + kOdtNamespaces + " office:version=\"1.3\"><office:styles>" + styles +
           "</office:styles></office:document-styles>";
}

inline std::string odt_meta_xml(const std::string& title_element)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta>" +
           title_element + "</office:meta></office:document-meta>";
}

// A package with the mimetype first, `content` as content.xml (unless it is empty), and `more`.
inline void write_odt_fixture(const std::filesystem::path& path, const std::string& content,
                              std::vector<ZipFixtureEntry> more = {})
{
    std::vector<ZipFixtureEntry> entries{{"mimetype", "application/vnd.oasis.opendocument.text", true}};
    if (!content.empty())
        entries.push_back({"content.xml", content});
    for (auto& entry : more)
        entries.push_back(std::move(entry));
    write_zip_fixture(path, entries);
}

} // namespace ostrel::testing
