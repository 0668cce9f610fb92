#pragma once

// The two parts of an ODT package the converter and the preview read: meta.xml for the title and
// content.xml for the body.

#include <string>

#include "convert/office_xml/zip_package.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// content.xml as UTF-8 text. Fails with "No content.xml found in ODT" when the package has no
// such entry, with "content.xml is larger than 64 MiB; the file cannot be converted" when it is
// larger or cannot be read, and with "content.xml is not valid UTF-8 (byte <offset>)".
Result<std::string> read_odt_content_xml(const ZipPackage& package);

// The text of the last `title` element of meta.xml, trimmed, when it is not empty; else
// `fallback_title`. A missing, unreadable, oversized, non-UTF-8 or malformed meta.xml gives what
// was gathered before the fault, else the fallback.
std::string read_odt_title(const ZipPackage& package, const std::string& fallback_title);

} // namespace ostrel::convert
